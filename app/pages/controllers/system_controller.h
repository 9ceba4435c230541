#pragma once

#include "app/shared/observable.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// How the application root chooses between the light and the dark theme: `system` lets the
// platform's light or dark mode decide.
enum class ThemeMode { system, light, dark };

// Decides whether the interface is light or dark, and holds the system language. Only a paid
// user may have the dark theme, chosen on the theme page or following the platform; every other
// user always sees the light theme.
class SystemController : public QObject {
    Q_OBJECT
public:
    // What the decisions read from outside this controller. Each has a default, so the
    // controller works before the others are registered.
    struct Sources {
        // Whether the current user is paid (product level other than the free one). Default:
        // false, as without a user.
        std::function<bool()> isPaid;
        // Whether the platform is in dark mode. Default: the application palette's window colour
        // is dark (Qt derives that palette from the platform's theme).
        std::function<bool()> platformIsDark;
        // The current locale name. Default: the text catalogue's.
        std::function<QString()> localeName;
    };

    explicit SystemController(Sources sources = {}, QObject* parent = nullptr);

    void setIsPaidSource(std::function<bool()> source);
    void setPlatformIsDarkSource(std::function<bool()> source);
    void setLocaleNameSource(std::function<QString()> source);

    // Never changed: the start-on-run switch is always shown on.
    const bool startOnRun = true;
    // The run-on-boot switch; kept in memory only.
    bool runOnBoot = false;

    Observable<QString> systemLang;
    Observable<bool> isDark{false};
    Observable<bool> autoTheme{true};
    // The user picked a theme by hand: the platform's mode no longer decides it.
    void stopAutoTheme() { autoTheme.set(false); }
    Observable<ThemeMode> themeMode{ThemeMode::system};

    // Reads "isAutoTheme" ("manual" turns the automatic theme off; any other value leaves it),
    // then decides the theme mode and the dark flag. Without a preference store it changes
    // nothing.
    void getTheme();
    // Sets and answers the theme mode for the current user and preferences, then the dark flag.
    ThemeMode getThemeMode();
    // Sets the dark flag: the platform's mode for a paid user with the automatic theme, left as
    // the manual choice set it for a paid user without, false for anyone else.
    void getisDark();
    // After 10 ms, sets systemLang to the current locale name.
    QCoro::Task<> getSystemLang();

    // The platform switched between light and dark mode.
    void onPlatformBrightnessChanged(bool platformDark);

    bool isPaid() const;
    bool platformIsDark() const;

private:
    QString localeName() const;

    Sources sources_;
};

// The default platform-mode source: the application palette's window colour is dark.
bool paletteIsDark();
