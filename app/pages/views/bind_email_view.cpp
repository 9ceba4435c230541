/*
 * Lets the user enter an address and request a verification link for it. Button and Enter both go
 * to bindEmail(), which checks the account and starts createVerifylink(); the outcome is written
 * to EmailController, not to the widgets. refresh() then derives the status line and the button
 * from verifyStatus and canSendLink. As that state is held by the controller, a request can finish
 * after the page has closed.
 */
#include "app/pages/views/bind_email_view.h"

#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/busy_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace connection_widgets;

namespace {
// The outcomes of a request as they stand in verifyStatus; refresh() compares them exactly, so the
// spelling has to match.
const QString kSuccess = QStringLiteral("success");
const QString kAlreadyRegistered = QStringLiteral("already_registered");
const QString kError = QStringLiteral("error");
}  // namespace

BindEmailView::BindEmailView(QWidget* parent)
    : BindEmailView(controller<EmailController>(), controller<HomeController>(),
                    controller<UserController>(), controller<SystemController>(), parent) {}

// Takes the controllers from outside, while the constructor above looks them up and delegates
// here, so both give the same page.
BindEmailView::BindEmailView(EmailController& emails, HomeController& home, UserController& users,
                             SystemController& system, QWidget* parent)
    : BarForm(home, system, parent), emails_(emails), users_(users) {
    setObjectName(QStringLiteral("BindEmailView"));
    // Runs before the address is set, so the account's address is what the input starts with.
    emails_.onInit();
    emails_.emailTextController.set(QString::fromStdString(users_.user.get().email()));

    intro_ = addLine(QStringLiteral("introLine"));
    column()->addSpacing(8);
    input_ = new AccountInput(QStringLiteral("assets/inboxIcon.webp"), false, this);
    input_->setObjectName(QStringLiteral("emailInput"));
    // Ties the input to the controller's text; createVerifylink() reads the address from there and
    // never from the widget.
    input_->bind(emails_.emailTextController);
    input_->errorLine()->hide();  // the status line below speaks for it
    column()->addWidget(input_);
    status_ = addLine(QStringLiteral("statusLine"));
    send_ = new BusyButton(this);
    send_->setObjectName(QStringLiteral("sendLinkButton"));
    column()->addWidget(send_);
    column()->addStretch(1);

    connect(input_, &AccountInput::submitted, this, &BindEmailView::bindEmail);
    connect(send_, &BusyButton::clicked, this, &BindEmailView::bindEmail);
    bindRefresh(this, {&users_.user, &emails_.verifyStatus, &emails_.canSendLink, &system_.isDark},
                [this] { refresh(); });
    refresh();
}

// The fetch started here has not answered yet when the next line looks at the user, so the check
// uses the user as held.
void BindEmailView::bindEmail() {
    detach(users_.getUser(), QStringLiteral("UserController.getUser"));
    if (users_.user.get().emailverified()) {
        // The outcome is given as translated text, not as one of the codes, and refresh()
        // recognises it by comparing with the same translation.
        emails_.showLinkOutcome(S::current().emailalreadyverified(), false);
        return;
    }
    if (emails_.canSendLink.get()) {
        detach(createVerifylink(), QStringLiteral("BindEmailView.createVerifylink"));
    }
}

QCoro::Task<> BindEmailView::createVerifylink() {
    // Local references, because the page may be destroyed during the wait and nothing after it may
    // go through this.
    EmailController& emails = emails_;
    UserController& users = users_;
    // canSendLink is a QObject inside the controller, so the pointer turns null when the
    // controller goes. The controller is watched rather than the page because only the controller
    // is written to afterwards.
    QPointer<QObject> alive(&emails.canSendLink);
    // Comes before the wait, so that a second tap finds canSendLink already taken and starts no
    // second request.
    emails.beginLinkRequest();
    QString result;
    try {
        auto request = emails.createVerifylink(emails.emailTextController.get());
        result = co_await std::move(request);
    } catch (...) {
        // Not the service's refusal: no status, and the loading animation stays until the page
        // is opened again from the account settings.
        console::printLine(QStringLiteral("createVerifylink error: ") +
                           describeError(std::current_exception()));
        co_return;
    }
    if (!alive) {
        co_return;
    }
    // The second argument is true for a failed outcome: "already_registered" allows another try,
    // "success" does not, so a link that went out is not requested twice.
    emails.showLinkOutcome(result, result != kSuccess);
    detach(users.getUser(), QStringLiteral("UserController.getUser"));
}

void BindEmailView::refresh() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    const vuraze::types::User& user = users_.user.get();
    refreshBar(s.bindEmail());
    intro_->setText(user.email().empty() ? s.bindEmailVerify() : s.emailawaitverification());
    setFontOnce(intro_, scaledFont(12, this));
    setTextColour(intro_, c.textMuted);
    input_->setHint(s.EmailError());
    input_->applyColours(c, scaledFont(13, this), scaledFont(10, this));

    // A copy, compared several times below to choose both the text and its colour.
    const QString status = emails_.verifyStatus.get();
    QString line;
    if (status == kError) {
        line = s.emailbindederror();
    } else if (status == kAlreadyRegistered) {
        line = s.emailalreadybinded();
    } else if (status == kSuccess) {
        line = s.emailalreadysend();
    } else if (!status.isEmpty() && status == s.emailalreadyverified()) {
        line = status;
    }
    status_->setVisible(!status.isEmpty());
    status_->setText(line);
    setFontOnce(status_, scaledFont(11, this));
    // Only the two failure codes use the error colour; a link sent and an address already verified
    // use the primary one.
    setTextColour(status_, status == kError || status == kAlreadyRegistered ? c.error : c.primary);

    const bool canSend = emails_.canSendLink.get();
    // Two states leave nothing to send: a verified address, or a link that went out. With canSend
    // false and the status "success" the button disappears; with canSend false and another status
    // it stays and shows as busy.
    const bool nothing = user.emailverified() || (!canSend && status == kSuccess);
    send_->setVisible(!nothing);
    send_->setLabel(s.sendverificationlink());
    send_->setBusy(!canSend);
    send_->setColours(c.primary, c.onPrimary, c.secondary);
    setFontOnce(send_, scaledFont(13, this, true));
}
