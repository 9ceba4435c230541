/*
 * Requests the verification mail for an address and opens a new mail to customer service.
 * createVerifylink reports its outcome as a string and leaves canSendLink and verifyStatus alone,
 * so its caller has to bracket it with beginLinkRequest and showLinkOutcome.
 */
#include "app/pages/controllers/email_controller.h"

#include "app/pages/model/account_forms.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/grpc_error.h"
#include "app/shared/misc.h"
#include "app/shared/misc_util.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

void EmailController::onInit() {
    emailTextController.set(QString());
}

QString EmailController::getLanguage() {
    return account_forms::requestLanguage();
}

QCoro::Task<QString> EmailController::createVerifylink(QString address) {
    console::printLine(QStringLiteral("createVerifylink ") + address);
    // Awaited outside the try block, so a failure to get the client reaches the caller instead of
    // becoming "error". The shared pointer keeps the client alive until the call has ended.
    const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
    vuraze::services::app_local::CreateVerifylink_Request request;
    request.set_email(address.toStdString());
    request.set_language(getLanguage().toStdString());
    console::printLine(QStringLiteral("createVerifylink request: ") +
                       ProtobufUtils::protobufToJson(request));
    try {
        auto call = client->createVerifylink(request);
        co_await std::move(call);
    } catch (const GrpcError& error) {
        console::printLine(QStringLiteral("createVerifylink: Caught error: ") + error.message());
        // The refusal is recognised by a substring of the service's message, so any other wording
        // comes out as "error".
        co_return error.message().contains(QLatin1String("already_registered"))
            ? QStringLiteral("already_registered")
            : QStringLiteral("error");
    }
    co_return QStringLiteral("success");
}

QString EmailController::supportMailLink() {
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(settings::supportEmail());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Customer Service: Query"));
    query.addQueryItem(QStringLiteral("body"), QString());
    link.setQuery(query);
    // Full encoding turns the spaces of the subject into %20, as a mailto link needs.
    return link.toString(QUrl::FullyEncoded);
}

QCoro::Task<> EmailController::supportemail() {
    const QString link = supportMailLink();
    if (!co_await misc::openUrl(link)) {
        throw std::runtime_error(("Could not launch " + link).toStdString());
    }
}
