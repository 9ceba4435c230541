#pragma once

#include "app/l10n/app_locale.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// Keeps the text catalogue in the system's language: start() resolves the system's preferred
// languages and loads the catalogue; each QEvent::LocaleChange that the application receives
// resolves them again and loads the catalogue when the result differs. Screens rebuild on
// localeChanged().
class SystemLocaleWatcher : public QObject {
    Q_OBJECT

public:
    using PreferredLanguages = std::function<QStringList()>;

    // `preferredLanguages` defaults to QLocale::system().uiLanguages().
    explicit SystemLocaleWatcher(PreferredLanguages preferredLanguages = {},
                                 QObject* parent = nullptr);
    ~SystemLocaleWatcher() override;

    // The first load; afterwards the watcher follows locale changes.
    void start();
    // The locale loaded last, if any.
    std::optional<AppLocale> loadedLocale() const { return loaded_; }

signals:
    void localeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolveAndLoad();

    PreferredLanguages preferredLanguages_;
    std::optional<AppLocale> loaded_;
    bool started_ = false;
};
