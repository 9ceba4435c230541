#pragma once

#include "app/pages/views/page_table.h"
#include "app/shared/observable.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

class HomeController;
class HomeView;
class UserController;
class SystemController;
class UpgradeController;
class VoucherController;
class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;
class TintedIconButton;
namespace connection_widgets {
class CrossButton;
}
class PillButton;
class TwistingDots;
class Spinner;
namespace keyboard_focus {
class FocusRing;
}

// The desktop frame: title bar, navigation rail, the page of HomeController::pageIndex, the
// home page beside every page but 0 and 19, the collapse tab and the loading indicator.
class NavRail : public QWidget {
    Q_OBJECT
public:
    explicit NavRail(QWidget* parent = nullptr);

    // A build of the frame's state: starts the two voucher refreshes, then refreshes the view.
    void build();

    // Rail tap with item i (0 home, 1 subscription, 2 zone picker, 3 account).
    void railTap(int item);
    // A tap on the update pill; ignored while a check runs.
    void updateTap();
    void copyId();

    Observable<bool> isCheckingUpdate{false};
    Observable<bool> showUpdateSpinner{false};

    // What the frame shows now, for the screen and its tests.
    int shownIndex() const { return shownIndex_; }
    QWidget* currentPage() const { return page_; }
    QWidget* homePanelPage() const { return homePanelPage_; }

    // The title text for the current user.
    QString titleText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab walks the frame's controls in the order of the screen (keyboard_focus::tabChain).
    bool focusNextPrevChild(bool next) override;
    // Enter and Return press the focused button, as Space does; Escape takes the page's back
    // arrow.
    void keyPressEvent(QKeyEvent* event) override;
    // Escape reaches the frame from wherever the focus is in its window.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildRail();
    void refresh();
    void buildPages(int index);
    // The page that held the keyboard was replaced: the keyboard goes on in the new page, at the
    // control that opened the page just left when this is the way back, else where it enters the
    // page (keyboard_focus::entryOf).
    void keepKeyboardInPage(int left, int stop, bool marked);
    // Puts the one home page into the page area or the side panel (made the first time).
    HomeView* placeHomePage(QWidget* place, QVBoxLayout* layout);
    void applyColours();
    void placeOverlays();
    // A left press on the title bar's free space, then a move past the drag distance with the
    // button held, moves the window.
    void dragTitleBar(QEvent* event);
    // Presses the back arrow of the page shown, unless a card is open over the window; false
    // where there is none.
    bool takeBackArrow();
    QCoro::Task<> startUpdate();

    HomeController& home_;
    UserController& user_;
    SystemController& system_;
    UpgradeController& upgrade_;
    VoucherController& voucher_;

    QWidget* appBar_ = nullptr;
    QWidget* idArea_ = nullptr;
    QLabel* idLabel_ = nullptr;
    TintedIconButton* copyButton_ = nullptr;
    QLabel* userTypeIcon_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QWidget* updateGap_ = nullptr;
    Spinner* updateSpinner_ = nullptr;
    PillButton* updatePill_ = nullptr;
    QWidget* updateDivider_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* rail_ = nullptr;
    std::array<TintedIconButton*, 4> railItems_{};
    TintedIconButton* helpButton_ = nullptr;
    QWidget* pageArea_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QWidget* seamDivider_ = nullptr;
    QWidget* homePanel_ = nullptr;
    QVBoxLayout* homePanelLayout_ = nullptr;
    QPushButton* collapseTab_ = nullptr;
    connection_widgets::CrossButton* closeButton_ = nullptr;
    TwistingDots* loading_ = nullptr;
    keyboard_focus::FocusRing* focusRing_ = nullptr;

    // Where the pointer was pressed on the title bar, until it moves the window or is released.
    std::optional<QPointF> dragFrom_;
    // The window whose unclaimed Escape the frame hears.
    QPointer<QWidget> keyWindow_;
    QPointer<QWidget> page_;
    QString pageKey_;
    QPointer<QWidget> homePanelPage_;
    // The home page, in the page area (page 0) or the side panel; one instance moves between
    // them, each move a new opening of it. Only while no place shows it (the payment page) is
    // it gone.
    QPointer<HomeView> homePage_;
    int shownIndex_ = -1;
    // The controls that opened the pages the keyboard went into, innermost last: the page left,
    // the page opened and the control's place in the left page's Tab chain.
    struct ReturnStop {
        int from;
        int to;
        int stop;
    };
    QList<ReturnStop> returnStops_;
    bool darkApplied_ = false;
    bool coloursApplied_ = false;
};
