/*
 * Puts message boxes over a page that holds a web view, and sets such a view up step by step,
 * turning the first failure into one of these boxes. Each box is opened without blocking and
 * deletes itself when closed, so results come back through callbacks and no caller keeps a pointer
 * to a box.
 */
#include "app/pages/views/widgets/web_page_alerts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace web_page_alerts {

namespace {
// The text can carry strings from the platform or a web page, so it is fixed to plain text: Qt
// would otherwise guess the format and could render markup in it. The box belongs to `over` and
// goes with it if it hasn't been closed before.
QMessageBox* plainBox(const QString& title, const QString& text, QWidget* over) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, over);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}
}  // namespace

void showPlatformError(QWidget* over, const QString& objectName, const QString& code,
                       const QString& message) {
    QPointer<QWidget> page(over);
    // The zero delay lets the running event handler finish first. The strings are captured by
    // value, because the caller's references may be gone by the time it fires.
    QTimer::singleShot(0, over, [page, objectName, code, message] {
        if (!page) {
            return;
        }
        QMessageBox* box =
            plainBox(QStringLiteral("Error"),
                     QStringLiteral("Code: ") + code + QStringLiteral("\nMessage: ") +
                         (message.isEmpty() ? QStringLiteral("null") : message),
                     page);
        box->setObjectName(objectName);
        box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        // Window modal and returns at once, unlike exec(), which would run a nested event loop
        // inside the timer's callback.
        box->open();
    });
}

bool prepareView(engine::WebView& view, QWidget* over, const QString& objectName) {
    // Pairs an action with the code and message to show if it answers false; the actions run only
    // when the loop reaches them, so those after a refusal are not tried.
    struct Step {
        std::function<bool()> run;
        const char* code;
        const char* message;
    };
    const Step steps[] = {
        {[&view] { return view.initialize(); }, "initialize_failed",
         "The web view could not be initialised"},
        {[&view] { return view.setBackgroundColor(Qt::transparent); }, "background_failed",
         "The web view could not take a transparent background"},
        {[&view] { return view.setPopupWindowPolicy(engine::WebView::PopupPolicy::deny); },
         "popup_policy_failed", "The web view could not deny pop-up windows"},
    };
    for (const Step& step : steps) {
        if (!step.run()) {
            // A view that failed to initialise may have no widget to hide.
            if (QWidget* widget = view.widget()) {
                widget->hide();
            }
            showPlatformError(over, objectName, QString::fromLatin1(step.code),
                              QString::fromLatin1(step.message));
            return false;
        }
    }
    return true;
}

void askPermission(QWidget* over, const QString& kind, engine::WebView::PermissionReply reply) {
    using Decision = engine::WebView::PermissionDecision;
    // Answered exactly once: by a button, or with none when the alert goes without a choice.
    auto answer = std::make_shared<engine::WebView::PermissionReply>(std::move(reply));
    // Both connections below hold a copy of this, and all copies share one reply through the
    // shared pointer, so whichever comes first uses it up.
    auto give = [answer](Decision decision) {
        if (*answer) {
            auto once = std::move(*answer);
            *answer = nullptr;
            // Called only after the shared reply has been emptied, so a reply that closes the box
            // or destroys the page, and so comes back here, finds nothing left to call.
            once(decision);
        }
    };
    QMessageBox* box = plainBox(
        QStringLiteral("WebView permission requested"),
        QStringLiteral("WebView has requested permission '") + kind + QStringLiteral("'"), over);
    box->setObjectName(QStringLiteral("webPermissionAlert"));
    // The only button with the reject role, which makes it the one Escape presses.
    QAbstractButton* deny = box->addButton(QStringLiteral("Deny"), QMessageBox::RejectRole);
    QAbstractButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    deny->setObjectName(QStringLiteral("denyButton"));
    allow->setObjectName(QStringLiteral("allowButton"));
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, deny, give] {
        // Null when the box finished without a button, which becomes none below.
        const QAbstractButton* clicked = box->clickedButton();
        give(clicked == allow  ? Decision::allow
             : clicked == deny ? Decision::deny
                               : Decision::none);
    });
    // Covers a box destroyed while still open, as when its page goes away. After a normal finish
    // it runs too, when the box deletes itself, and finds the reply spent.
    QObject::connect(box, &QObject::destroyed, [give] { give(Decision::none); });
    box->open();
}

}  // namespace web_page_alerts
