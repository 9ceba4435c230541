#pragma once

#include "app/lang/app_localizations.h"
#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/misc_util.h"

// Notifications and their popups.
class MsgController {
public:
    MsgController() {
        controller<AssetsController>();
        controller<UpgradeController>();
        controller<WidgetController>();
    }

    // Asks the service for the notifications in the current language. Never throws.
    QCoro::Task<> init() {
        try {
            auto client = co_await MiscUtil::getApiClient();
            vuraze::services::app_local::GetNotify_Request request;
            request.set_language(lang_codes::notifyLanguage().toStdString());
            co_await client->getNotify(request);
        } catch (...) {
        }
    }
};
