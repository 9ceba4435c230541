#include "app/pages/controllers/password_controller.h"

#include "app/pages/controllers/user_account.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/grpc_error.h"
#include "app/shared/misc_util.h"

#include <QPointer>

namespace {

// Lowers the busy flag when the change ends, however it ends, unless the flag is gone.
class ChangingScope {
public:
    explicit ChangingScope(Observable<bool>& flag) : flag_(&flag) { flag.set(true); }
    ~ChangingScope() {
        if (flag_) {
            flag_->set(false);
        }
    }
    ChangingScope(const ChangingScope&) = delete;
    ChangingScope& operator=(const ChangingScope&) = delete;

private:
    QPointer<Observable<bool>> flag_;
};

}  // namespace

void PasswordController::onInit() {
    resetInfo();
}

void PasswordController::resetInfo() {
    for (Observable<QString>* input :
         {&oldPasswordController, &newPasswordController, &confirmPasswordController}) {
        input->set(QString());
    }
}

QCoro::Task<bool> PasswordController::changePassword() {
    const QString oldText = oldPasswordController.get();
    const QString newText = newPasswordController.get();
    ChangingScope changing(isChanging);
    const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
    vuraze::services::app_local::UpdatePassword_Request request;
    if (!oldText.isEmpty()) {
        request.set_old_password(account_forms::passwordDigest(oldText).toStdString());
    }
    request.set_new_password(account_forms::passwordDigest(newText).toStdString());
    try {
        auto call = client->updatePassword(request);
        co_await std::move(call);
    } catch (const GrpcError& error) {
        console::printLine(QStringLiteral("changePassword: Caught error: ") + error.message());
        co_return false;
    }
    // The account has a password now; every screen that reads the user sees it before the
    // service's next user arrives on the stream.
    if (UserAccount* users = UserAccount::currentOrNull()) {
        users->user.update([](vuraze::types::User& u) { u.set_state(vuraze::types::ENABLE); });
    }
    co_return true;
}
