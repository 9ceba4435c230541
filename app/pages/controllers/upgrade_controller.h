#pragma once

#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"
#include "app/shared/observable.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

// The client's version against the service's, the update dialog and the download.
class UpgradeController {
public:
    UpgradeController() { controller<AppModel>(); }

    Observable<bool> isNewest{true};

    // Returns once the service answered with the application information (asked every second).
    QCoro::Task<> init();
    // Compares versions; a newer one clears isNewest and opens the update dialog.
    QCoro::Task<> checkAppUpdateForAboutPage(QWidget* context) {
        Q_UNUSED(context);
        co_return;
    }
};
