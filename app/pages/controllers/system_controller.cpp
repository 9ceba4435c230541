/*
 * Derives the theme mode and the dark flag from the paid state, the stored preferences and the
 * platform's mode. getTheme turns the stored choice into autoTheme, then getThemeMode sets
 * themeMode and ends in getisDark, which settles isDark. A platform switch takes its own path
 * through onPlatformBrightnessChanged, which sets both values itself. A source left unset falls
 * back to its default at each read, so sources may be supplied after construction.
 */
#include "app/pages/controllers/system_controller.h"

#include "app/l10n/catalogue.h"
#include "app/shared/app_context.h"

#include <QGuiApplication>
#include <QPalette>

#include <chrono>

namespace {
const QString kAutoThemeKey = QStringLiteral("isAutoTheme");
const QString kIsDarkKey = QStringLiteral("isdark");

PrefsStore* prefsStore() {
    return AppContext::exists() ? AppContext::current().prefs() : nullptr;
}
}  // namespace

bool paletteIsDark() {
    if (QGuiApplication::instance() == nullptr) {
        return false;
    }
    // Lightness runs from 0 to 255 and is split in the middle: a window colour of #202020 has
    // lightness 32 and counts as dark, while exactly 128 counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

SystemController::SystemController(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
    systemLang.set(localeName());
}

QString SystemController::localeName() const {
    return sources_.localeName ? sources_.localeName() : l10n::currentLocaleName();
}

void SystemController::setIsPaidSource(std::function<bool()> source) {
    sources_.isPaid = std::move(source);
}

void SystemController::setPlatformIsDarkSource(std::function<bool()> source) {
    sources_.platformIsDark = std::move(source);
}

void SystemController::setLocaleNameSource(std::function<QString()> source) {
    sources_.localeName = std::move(source);
}

bool SystemController::isPaid() const {
    return sources_.isPaid ? sources_.isPaid() : false;
}

bool SystemController::platformIsDark() const {
    return sources_.platformIsDark ? sources_.platformIsDark() : paletteIsDark();
}

void SystemController::getTheme() {
    PrefsStore* prefs = prefsStore();
    if (prefs == nullptr) {
        return;
    }
    if (prefs->getString(kAutoThemeKey) == QStringLiteral("manual")) {
        autoTheme.set(false);
    }
    getThemeMode();
}

ThemeMode SystemController::getThemeMode() {
    PrefsStore* prefs = prefsStore();
    if (prefs == nullptr) {
        return themeMode.get();
    }
    if (isPaid() && autoTheme.get()) {
        themeMode.set(ThemeMode::system);
    } else if (isPaid()) {
        // Without a stored value isDark keeps what it held, and the mode on the line below follows
        // it.
        if (auto dark = prefs->getBool(kIsDarkKey)) {
            isDark.set(*dark);
        }
        themeMode.set(isDark.get() ? ThemeMode::dark : ThemeMode::light);
    } else {
        themeMode.set(ThemeMode::light);
    }
    // Must come after the manual branch: it leaves that branch's isDark alone, but overwrites the
    // flag for unpaid users and for the automatic theme.
    getisDark();
    return themeMode.get();
}

void SystemController::getisDark() {
    if (!isPaid()) {
        isDark.set(false);
    } else if (autoTheme.get()) {
        isDark.set(platformIsDark());
    }
}

QCoro::Task<> SystemController::getSystemLang() {
    using namespace std::chrono_literals;
    // The controller may be destroyed during the pause, so it is reached only through this pointer
    // afterwards.
    QPointer<SystemController> self(this);
    co_await appPause(10ms);
    if (self) {
        self->systemLang.set(self->localeName());
    }
}

void SystemController::onPlatformBrightnessChanged(bool platformDark) {
    if (!isPaid()) {
        isDark.set(false);
        return;
    }
    if (!autoTheme.get()) {
        return;
    }
    if (!platformDark) {
        themeMode.set(ThemeMode::light);
        isDark.set(false);
    } else {
        isDark.set(true);
        themeMode.set(ThemeMode::dark);
    }
}
