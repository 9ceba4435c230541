#pragma once

#include <QString>

// The tray menu and the exit question carry their own texts in English, Traditional and
// Simplified Chinese, chosen by the catalogue's current locale name when they are needed.
struct ShellTexts {
    QString open;
    QString minimize;
    QString connect;
    QString quit;
    QString exitTitle;
    QString exitQuitting;
    QString exitHide;
    QString confirm;

    // A name containing "en" is English; else one containing "zh_Hant" Traditional Chinese;
    // else Simplified Chinese.
    static ShellTexts forLocale(const QString& localeName);
};
