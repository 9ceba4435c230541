/*
 * Puts a web view from the plug-in factory into a page widget, loads one packaged file into it and
 * decides where links go. Control runs through `start`: factory, view preparation, handlers,
 * layout, then the path and the load; the first two steps can end it early with false. The
 * handlers are set before the load, so they already cover its first state change or navigation.
 * Link targets come back through `followLink`, whose answer is handed to the view.
 */
#include "app/pages/views/widgets/packaged_web_page.h"

#include "app/pages/global/packaged_pages.h"
#include "app/pages/views/widgets/web_page_alerts.h"
#include "app/shared/console.h"
#include "app/shared/misc.h"
#include "app/shared/plugin_access.h"
#include "app/theme/theme_default.h"

#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

PackagedWebPage::PackagedWebPage(Permissions permissions, QWidget* parent)
    : QWidget(parent), permissions_(permissions) {
    setObjectName(QStringLiteral("packagedWebPage"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("loadingBar"));
    progress_->setRange(0, 0);  // indeterminate
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->hide();
    layout_->addWidget(progress_);
    layout_->addStretch(1);  // the empty area until the view stands
}

PackagedWebPage::~PackagedWebPage() = default;

// May succeed only once per page: item 1 of the layout is the stretch until the view takes its
// place.
bool PackagedWebPage::start(const std::function<QString()>& pathFor,
                            const QString& errorAlertName) {
    auto* factory = findPlugin<engine::WebViewFactory>();
    if (factory == nullptr) {
        web_page_alerts::showPlatformError(this, errorAlertName, QStringLiteral("no_web_view"),
                                           QStringLiteral("No web view is available"));
        return false;
    }
    // The view belongs to the page for its whole life, also when it could not be initialised.
    view_ = factory->create(this);
    // On failure `view_` stays set but never enters the layout, so a non-null `view()` does not
    // mean that `start` succeeded.
    if (!web_page_alerts::prepareView(*view_, this, errorAlertName)) {
        return false;
    }
    // The handlers hold a guarded pointer, which turns null when the page is destroyed, so a late
    // call from the view does not touch a dead page.
    QPointer<PackagedWebPage> self(this);
    view_->setLoadingStateHandler([self](engine::WebView::LoadingState state) {
        if (self) {
            self->progress_->setVisible(state == engine::WebView::LoadingState::loading);
        }
    });
    view_->setNavigationHandler(
        [self](const QUrl& target) { return self ? self->followLink(target) : false; });
    if (permissions_ == Permissions::askUser) {
        view_->setPermissionRequestHandler([self](const QString&, const QString& kind, bool,
                                                  engine::WebView::PermissionReply reply) {
            if (self) {
                web_page_alerts::askPermission(self, kind, std::move(reply));
            } else if (reply) {
                // With the page gone there is nobody to ask, but the request still gets an answer.
                reply(engine::WebView::PermissionDecision::none);
            }
        });
    }
    // The window's typeface at its body size; the pages name no face or size of their own, only
    // sizes relative to this one (headings "large", notes "small").
    view_->widget()->setFont(theme_default::textStyles(this).bodyLarge);
    // The empty area gives way to the view, under the loading bar.
    delete layout_->takeAt(1);
    layout_->addWidget(view_->widget(), 1);
    view_->widget()->show();

    // Asked for only here, so `pathFor` is not called when the set-up failed.
    assetPath_ = pathFor();
    console::printLine(QStringLiteral("filename: ") + assetPath_);
    address_ = packaged_pages::addressFor(assetPath_);
    view_->loadUrl(address_);
    return true;
}

// True lets the view show the target itself; a link sent to the browser answers false, so it does
// not open in both places.
bool PackagedWebPage::followLink(const QUrl& target) {
    switch (packaged_pages::linkAction(target)) {
        case packaged_pages::LinkAction::showInPlace:
            return true;
        case packaged_pages::LinkAction::openInBrowser:
            misc::launchUrl(target.toString(QUrl::FullyEncoded));
            return false;
        case packaged_pages::LinkAction::drop:
            break;
    }
    // Only the scheme is logged, not the rest of the link.
    console::printLine(QStringLiteral("web page: link not followed (scheme \"") + target.scheme() +
                       QStringLiteral("\")"));
    return false;
}
