#pragma once

#include "app/l10n/app_localization_delegate.h"
#include "app/main/init_controller.h"
#include "app/main/ui_services.h"
#include "app/shared/app_context.h"
#include "app/shared/prefs_store.h"
#include "app/shared/toasts.h"
#include "tests/client/client_test_util.h"
#include "tests/support/cards.h"
#include "tests/support/fake_plugins.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using client_test::runClockUntil;
using testing_support::topCard;

// A fresh application context with the host's plug-ins faked, an in-memory preference store
// and (unless asked otherwise) the registry filled in its start-up order.
struct ShellEnv {
    AppContext ctx;
    fakes::FakePlugins plugins;

    explicit ShellEnv(bool fillRegistry = true) {
        ctx.setPlugins(&plugins.registry);
        ctx.setPrefs(PrefsStore::inMemory());
        ui_services::install();
        AppLocalizationDelegate::load(AppLocale::fromSubtags(QStringLiteral("en")));
        if (fillRegistry) {
            init_controller::fillRegistry();
        }
    }
};

// The text of the text toast on screen, or empty.
inline QString toastText() {
    auto* overlay = toast::ToastOverlay::current();
    auto* label = overlay != nullptr ? qobject_cast<QLabel*>(overlay->textToast()) : nullptr;
    return label != nullptr ? label->text() : QString();
}

inline void clickChild(QWidget* parent, const char* name) {
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button != nullptr, name);
    QVERIFY(QTest::qWaitForWindowExposed(button->window()));
    QTest::mouseClick(button, Qt::LeftButton);
}
