/*
 * Loads the catalogue for the system's preferred languages at start() and again when the
 * application object receives a locale change. The event filter only observes and hands each event
 * on to the base class.
 */
#include "app/l10n/system_locale_watcher.h"

#include "app/l10n/app_localization_delegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

SystemLocaleWatcher::SystemLocaleWatcher(PreferredLanguages preferredLanguages, QObject* parent)
    : QObject(parent), preferredLanguages_(std::move(preferredLanguages)) {
    if (!preferredLanguages_)
        preferredLanguages_ = [] { return QLocale::system().uiLanguages(); };
}

SystemLocaleWatcher::~SystemLocaleWatcher() {
    if (started_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void SystemLocaleWatcher::start() {
    if (started_)
        return;
    started_ = true;
    resolveAndLoad();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool SystemLocaleWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        resolveAndLoad();
    return QObject::eventFilter(watched, event);
}

void SystemLocaleWatcher::resolveAndLoad() {
    const AppLocale resolved = resolveLocale(preferredLanguages_());
    // A change that resolves to the same locale ends here, without a reload or a signal.
    if (loaded_ == resolved)
        return;
    // Loading comes before the signal so that receivers read the new texts. The first load emits
    // too, so a receiver that needs it must connect before start().
    AppLocalizationDelegate::load(resolved);
    loaded_ = resolved;
    emit localeChanged();
}
