#include "app/main/my_app.h"

#include "app/l10n/catalogue.h"
#include "app/l10n/system_locale_watcher.h"
#include "app/main/shell_texts.h"
#include "app/main/ui_services.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/routes/app_pages.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/misc.h"
#include "app/shared/plugin_access.h"
#include "app/shared/toasts.h"
#include "app/theme/theme_default.h"

#include <QPointer>
#include <QVBoxLayout>

MyApp::MyApp(QWidget* parent)
    : QWidget(parent), router_(nullptr), systemController_(controller<SystemController>()) {
    setObjectName(QStringLiteral("MyApp"));
    // The first build loads the text catalogue in the system's language; a change of the
    // system's language loads it again and rebuilds the root.
    auto* locales = new SystemLocaleWatcher({}, this);
    locales->start();
    connect(locales, &SystemLocaleWatcher::localeChanged, this, &MyApp::rebuild);
    applyTheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    router_ = new Router(AppPages::routes(), this);
    layout->addWidget(router_);
    ui_services::install();              // the controllers' cards open over this root
    toast::ToastOverlay::install(this);  // every page shows its toasts over the root
    connect(&systemController_.themeMode, &ObservableBase::changed, this, &MyApp::rebuild);
    connect(&systemController_.isDark, &ObservableBase::changed, this, &MyApp::applyTheme);

    heldWindowManager_ = HeldPlugin(findPlugin<engine::WindowManager>());
    if (auto* wm = heldWindowManager_.get()) {
        wm->addListener(this);
    }
    detach(initSystemTray(), QStringLiteral("MyApp.initSystemTray"));
    detach(_init(!isQuitting_), QStringLiteral("MyApp._init"));
}

MyApp::~MyApp() {
    // Only the plug-ins the root subscribed to, as it holds them: never the registry, which a
    // host may end before the view it handed out.
    if (auto* wm = heldWindowManager_.get()) {
        wm->removeListener(this);
    }
    if (auto* tray = heldTray_.get()) {
        tray->setAvailabilityHandler({});
        tray->setEventHandler({});
        tray->setContextMenu({});
    }
}

void MyApp::rebuild() {
    applyTheme();
    rootBuilds().set(rootBuilds().get() + 1);
}

void MyApp::applyTheme() {
    // The theme mode decides; "system" leaves it to the platform's mode.
    const ThemeMode mode = systemController_.themeMode.get();
    const bool dark = mode == ThemeMode::dark ||
                      (mode == ThemeMode::system && systemController_.platformIsDark());
    const theme_default::Theme theme =
        dark ? theme_default::darkTheme(this) : theme_default::lightTheme(this);
    theme.applyTo(this);
    setAutoFillBackground(true);
}

QCoro::Task<> MyApp::_init(bool preventClose) {
    if (auto* wm = findPlugin<engine::WindowManager>()) {
        wm->setPreventClose(preventClose);
    }
    co_return;
}

QCoro::Task<> MyApp::initSystemTray() {
    auto* tray = findPlugin<engine::SystemTray>();
    if (tray == nullptr) {
        console::printLine(QStringLiteral("system tray is not available"));
        co_return;
    }
    // A tray may come later than the application (at log-in, autostarted programs race the
    // panel), and may go while the window is hidden in it.
    heldTray_ = HeldPlugin(tray);
    tray->setAvailabilityHandler([this](bool available) { trayAvailabilityChanged(available); });
    if (!tray->isAvailable()) {
        console::printLine(QStringLiteral("system tray is not available"));
        co_return;
    }
    installTrayIcon(tray);
}

void MyApp::trayAvailabilityChanged(bool available) {
    auto* tray = heldTray_.get();
    if (available) {
        // An icon that stood before docks again by itself; one never made is made now.
        if (!trayReady_ && tray != nullptr) {
            installTrayIcon(tray);
        }
        return;
    }
    // Without a tray a hidden window has no way back: it comes out of hiding.
    auto* wm = findPlugin<engine::WindowManager>();
    if (wm != nullptr && !wm->isVisible()) {
        showWindow();
    }
}

void MyApp::installTrayIcon(engine::SystemTray* tray) {
    if (!tray->initSystemTray(misc::assetPath(QString::fromLatin1(kTrayIcon)))) {
        console::printLine(QStringLiteral("system tray could not be created"));
        return;
    }
    trayReady_ = true;
    tray->setTitle(QStringLiteral("Zent"));
    tray->setToolTip(QStringLiteral("Zent"));
    // The tray outlives the root; the root takes its handlers back when it goes.
    tray->setEventHandler([this, tray](const QString& eventName) {
        console::printLine(QStringLiteral("eventName: ") + eventName);
        if (eventName == QLatin1String("click")) {
            showWindow();
        } else if (eventName == QLatin1String("right-click")) {
            tray->popUpContextMenu();
        }
    });
    const ShellTexts texts = ShellTexts::forLocale(l10n::currentLocaleName());
    using Item = engine::SystemTray::MenuItem;
    tray->setContextMenu({
        Item{texts.open, [this] { showWindow(); }, false},
        Item{texts.minimize, [this] { hideWindow(); }, false},
        Item{{}, {}, true},
        Item{texts.connect,
             [this] { detach(systemTrayConnect(), QStringLiteral("MyApp.systemTrayConnect")); },
             false},
        Item{{}, {}, true},
        Item{texts.quit, [this] { quitFromTray(); }, false},
    });
}

void MyApp::showWindow() {
    if (auto* wm = findPlugin<engine::WindowManager>()) {
        wm->show();
        wm->focus();
    }
}

void MyApp::hideWindow() {
    auto* wm = findPlugin<engine::WindowManager>();
    if (wm == nullptr) {
        return;
    }
    if (hasTray()) {
        wm->hide();
    } else {
        wm->minimize();  // no tray to bring it back from
    }
}

bool MyApp::hasTray() const {
    auto* tray = findPlugin<engine::SystemTray>();
    return trayReady_ && tray != nullptr && tray->isAvailable();
}

void MyApp::quitFromTray() {
    isQuitting_ = true;
    showWindow();
    if (auto* wm = findPlugin<engine::WindowManager>()) {
        wm->close();  // intercepted: reaches onWindowClose
    }
}

void MyApp::onWindowClose() {
    detach(exitQuestion(), QStringLiteral("MyApp.onWindowClose"));
}

QCoro::Task<> MyApp::exitQuestion() {
    QPointer<MyApp> self(this);
    const ShellTexts texts = ShellTexts::forLocale(l10n::currentLocaleName());
    const QString icon = QString::fromLatin1(kExitIcon);
    if (QivDialog::isDialogShowing) {
        // The question cannot be shown while another card is open; a quit that cannot ask
        // must not leave the next close request believing it is quitting.
        isQuitting_ = false;
        co_return;
    }
    // The card's task is made in a statement of its own: no temporary that needs destroying
    // may stand in a co_await expression (the compiler destroys such temporaries twice).
    QCoro::Task<> card;
    // Without a tray there is nowhere to hide to and no Quit item: closing the window is the
    // way out, so it asks the question the tray's Quit would ask.
    if (!hasTray()) {
        isQuitting_ = true;
    }
    if (isQuitting_) {
        QivDialog::TabletActions actions;
        actions.onPositiveButtonPressed = [self] {
            if (!self) {
                return;
            }
            detach(self->_init(false), QStringLiteral("MyApp._init"));
            if (auto* wm = findPlugin<engine::WindowManager>()) {
                wm->close();
            }
        };
        actions.onClosebuttonPressed = [self] {
            if (self) {
                self->isQuitting_ = false;
            }
        };
        card = QivDialog::showQivTabletDialog(this, icon, texts.exitQuitting, texts.confirm,
                                              texts.exitTitle, std::move(actions));
    } else {
        QivDialog::TabletActions actions;
        actions.onPositiveButtonPressed = [self] {
            if (self) {
                self->hideWindow();
            }
        };
        card = QivDialog::showQivTabletDialog(this, icon, texts.exitHide, texts.confirm,
                                              texts.exitTitle, std::move(actions));
    }
    co_await std::move(card);
}

QCoro::Task<> MyApp::systemTrayConnect() {
    auto& user = controller<UserController>();
    auto& home = controller<HomeController>();
    // A stop is always allowed; a start passes the account gate of every start.
    if (home.vpnState.get() == vuraze::services::app_local::STOPPED) {
        if (home.routeAwayFromStart(user)) {
            co_return;
        }
    } else if (!user.hasUser.get()) {
        home.pageIndex.set(PageIndex::account);
        co_return;
    } else if (user.user.get().product_level() == vuraze::types::COMBO_A) {
        home.pageIndex.set(PageIndex::vip);
        co_return;
    }
    QPointer<MyApp> self(this);
    co_await home.changeConnect();
    if (!self) {
        co_return;
    }
    if (home.vpnState.get() == vuraze::services::app_local::STOPPED) {
        detach(controller<NodeController>().watchmartSelectNote(),
               QStringLiteral("NodeController.watchmartSelectNote"));
    }
    showWindow();
}
