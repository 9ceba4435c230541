#include "app/pages/controllers/email_controller.h"

#include "app/shared/consts.h"
#include "app/shared/plugin_access.h"
#include "engine/plugins.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

QString EmailController::supportMailLink() {
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(settings::supportEmail());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Customer Service: Query"));
    query.addQueryItem(QStringLiteral("body"), QString());
    link.setQuery(query);
    return link.toString(QUrl::FullyEncoded);
}

QCoro::Task<> EmailController::supportemail() {
    const QString link = supportMailLink();
    const QUrl url(link);
    engine::UrlLauncher* launcher = findPlugin<engine::UrlLauncher>();
    if (launcher == nullptr || !launcher->canLaunch(url) || !launcher->launch(url)) {
        throw std::runtime_error(("Could not launch " + link).toStdString());
    }
    co_return;
}
