/*
 * Picks one of three fixed sets of texts by searching the locale name for a substring, with
 * Simplified Chinese for every name that matches neither, an empty one included.
 */
#include "app/main/shell_texts.h"

ShellTexts ShellTexts::forLocale(const QString& localeName) {
    if (localeName.contains(QLatin1String("en"))) {
        // The values fill ShellTexts by position and are all strings, so a swapped pair still
        // compiles: keep them in the order of the fields.
        return {QStringLiteral("Open Zent"),
                QStringLiteral("Minimize"),
                QStringLiteral("Connect / Disconnect"),
                QStringLiteral("Quit"),
                QStringLiteral("Exit Application?"),
                QStringLiteral("You will be exiting the application."),
                QStringLiteral("The application will be minimize into the system tray."),
                QStringLiteral("Confirm")};
    }
    // The search is case-sensitive and needs the underscore: "zh_Hant_TW" matches, while "zh-Hant"
    // falls through to the last set.
    if (localeName.contains(QLatin1String("zh_Hant"))) {
        return {QStringLiteral("打開Zent"),
                QStringLiteral("最小化"),
                QStringLiteral("連接/斷開"),
                QStringLiteral("關閉"),
                QStringLiteral("退出程序？"),
                QStringLiteral("您将退出程序。"),
                QStringLiteral("應用程序將最小化到系統托盤中。"),
                QStringLiteral("確認")};
    }
    return {QStringLiteral("打开Zent"),
            QStringLiteral("最小化"),
            QStringLiteral("连接/断开"),
            QStringLiteral("关闭"),
            QStringLiteral("退出程序？"),
            QStringLiteral("您将退出程序。"),
            QStringLiteral("应用程序将最小化到系统托盘中。"),
            QStringLiteral("确认")};
}
