#pragma once

#include <QString>
#include <QWidget>

class HomeController;
class SystemController;
class WidgetController;

namespace connection_widgets {
class RadioRow;
class TopBar;
}  // namespace connection_widgets

// The theme page (desktop page 15, which nothing in the frame opens): light or dark, stored in
// the local preferences "isAutoTheme" and "isdark".
class TabletThemingView : public QWidget {
    Q_OBJECT
public:
    explicit TabletThemingView(QWidget* parent = nullptr);

    // "light" or "dark".
    const QString& selectedTheme() const { return selectedTheme_; }
    void choose(bool dark);

private:
    void build();

    HomeController& home_;
    SystemController& system_;
    WidgetController& widgets_;
    QString selectedTheme_;
    connection_widgets::TopBar* topBar_ = nullptr;
    connection_widgets::RadioRow* lightRow_ = nullptr;
    connection_widgets::RadioRow* darkRow_ = nullptr;
};
