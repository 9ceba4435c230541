#pragma once

#include "app/shared/observable.h"
#include "app/shared/prefs_store.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class HomeController;
class AssetsController;
class UpgradeController;
class UserController;
class ProductController;
class WidgetController;
class NodeController;
class DevelopController;
class MsgController;
class PermissionHelper;
class VoucherController;

// The start-up of the controllers: the registry in its binding order (constructors look up the
// entries before them), the calls that bring the controllers up to date with the local service,
// and the flag the splash page waits for.
namespace init_controller {

// The registry's entries, in their order.
QStringList registryOrder();

// Fills the current context's registry with every controller, in order, without any wait.
void fillRegistry();

// initController, then the first-run step, then appInitialized.
QCoro::Task<> initApp();
// Fills the registry, then runs the start-up calls; these wait for the local service.
QCoro::Task<> initController();

// Raised once initApp has finished; never cleared.
Observable<bool>& appInitialized();
// Whether the local service reported its application set-up as done.
bool checkNodeFinish();

// The local preference store of this run.
PrefsStore& sharedPref();

// Ticks countdown down once a second until it reaches 0 or below.
void startCountDown();
Observable<int>& countdown();

// The main controllers, as the registry holds them.
HomeController& homeC();
AssetsController& assetC();
UpgradeController& upgradeC();
UserController& userC();
ProductController& productC();
WidgetController& widgetC();
NodeController& nodeC();
DevelopController& developC();
MsgController& msgC();
PermissionHelper& permissionC();
VoucherController& voucherC();

}  // namespace init_controller

namespace IsFirstRun {
// True on the first start ("is_first_run" missing); stores false. The first answer of the
// process is kept.
QCoro::Task<bool> isFirstRun();
}  // namespace IsFirstRun
