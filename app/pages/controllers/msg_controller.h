#pragma once

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/shared/app_context.h"

// Notifications and their popups.
class MsgController {
public:
    MsgController() {
        controller<AssetsController>();
        controller<UpgradeController>();
        controller<WidgetController>();
    }
};
