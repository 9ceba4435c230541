#pragma once

#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"

// Products and prices.
class ProductController {
public:
    ProductController() {
        controller<AppModel>();
        controller<UserController>();
    }
};
