#pragma once

#include <QString>
#include <QWidget>

class HomeController;
class PageBar;
class QPushButton;
class SystemController;
class WidgetController;

// The about page (desktop page 16): a bar titled "About" whose back arrow leads to the account
// page, and two rows that open the privacy policy (page 17) and the terms of service (page 18).
class TabletAboutView : public QWidget {
    Q_OBJECT
public:
    explicit TabletAboutView(QWidget* parent = nullptr);

    QPushButton* privacyRow() const { return privacy_; }
    QPushButton* termsRow() const { return terms_; }
    PageBar* bar() const { return bar_; }

    // A row's action: its label equal to the privacy text at this moment opens page 17,
    // anything else page 18.
    void openRow(const QString& label);

private:
    QPushButton* buildListTile(const QString& name);
    void build();

    HomeController& home_;
    WidgetController& widgets_;
    SystemController& system_;
    PageBar* bar_ = nullptr;
    QPushButton* privacy_ = nullptr;
    QPushButton* terms_ = nullptr;
};
