#pragma once

#include <QColor>
#include <QObject>

class SystemController;

// A short-lived handle through which a page asks for the theme to be decided again.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    // Finds the registered SystemController.
    explicit ThemeManager(QObject* parent = nullptr);

    SystemController& systemController;

    // Re-reads the theme preferences and decides the theme again.
    void toggleTheme();
};

// The colours that differ between the themes beyond the palette.
struct ThemeDefaultConfig {
    QColor unreadCardColor;  // background of an unread message card
};

struct ThemeColorLight : ThemeDefaultConfig {
    ThemeColorLight() { unreadCardColor = QColor(0xFF, 0xF9, 0xD8); }
};

struct ThemeColorDark : ThemeDefaultConfig {
    // The dark theme's canvas colour.
    ThemeColorDark() { unreadCardColor = QColor(0x2E, 0x38, 0x4A); }
};

class ThemeDynamic {
public:
    static const ThemeColorLight& lightColor();
    static const ThemeColorDark& darkColor();
    // The dark set while the registered SystemController says dark colours are in use, else
    // the light set.
    static const ThemeDefaultConfig& color();
};
