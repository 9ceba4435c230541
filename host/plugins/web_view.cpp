#include "host/plugins/web_view.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace host {

TextBrowserWebView::TextBrowserWebView(QWidget* parent) : browser_(new QTextBrowser(parent)) {
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setFrameShape(QFrame::NoFrame);
    connect(browser_, &QTextBrowser::anchorClicked, this, &TextBrowserWebView::onAnchorClicked);
}

TextBrowserWebView::~TextBrowserWebView() {
    delete browser_;  // the view's widget ends with the view (if its parent has not taken it)
}

bool TextBrowserWebView::initialize() {
    return browser_ != nullptr;
}

bool TextBrowserWebView::setBackgroundColor(const QColor& colour) {
    if (browser_ == nullptr) {
        return false;
    }
    QPalette palette = browser_->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    browser_->setPalette(palette);
    const bool opaque = colour.alpha() == 255;
    browser_->setAutoFillBackground(opaque);
    browser_->viewport()->setAutoFillBackground(opaque);
    return true;
}

bool TextBrowserWebView::setPopupWindowPolicy(PopupPolicy policy) {
    // Packaged pages run no scripts, so no page asks for a window; links that would want one
    // are followed in this view when they are local and ignored otherwise.
    popupPolicy_ = policy;
    return browser_ != nullptr;
}

std::optional<QString> TextBrowserWebView::localFile(const QString& location) {
    if (location.startsWith(u'/')) {
        return QDir::cleanPath(location);
    }
    const QUrl url(location);
    if (url.isLocalFile()) {
        return QDir::cleanPath(url.toLocalFile());
    }
    return std::nullopt;
}

void TextBrowserWebView::loadUrl(const QString& location) {
    if (browser_ == nullptr) {
        return;
    }
    report(LoadingState::loading);
    const std::optional<QString> file = localFile(location);
    if (!file) {
        qWarning("web_view: refused to load an address that is not a local file");
        browser_->setHtml(QStringLiteral("<p>Only local pages can be shown here.</p>"));
    } else if (!QFileInfo(*file).isFile()) {
        browser_->setHtml(QStringLiteral("<p>The page could not be found.</p>"));
    } else {
        browser_->setSource(QUrl::fromLocalFile(*file));
    }
    // The page is laid out; completion is told once the caller has seen the loading state.
    QTimer::singleShot(0, this, [this] { report(LoadingState::navigationCompleted); });
}

void TextBrowserWebView::setLoadingStateHandler(std::function<void(LoadingState)> handler) {
    handler_ = std::move(handler);
}

void TextBrowserWebView::report(LoadingState state) {
    if (handler_) {
        handler_(state);
    }
}

void TextBrowserWebView::onAnchorClicked(const QUrl& link) {
    if (browser_ == nullptr) {
        return;
    }
    const QUrl target = browser_->source().resolved(link);
    const QUrl current = browser_->source().adjusted(QUrl::RemoveFragment);
    if (target.hasFragment() && target.adjusted(QUrl::RemoveFragment) == current) {
        browser_->scrollToAnchor(target.fragment());
        return;
    }
    // The handler decides (and may hand the link elsewhere); only local files are shown here.
    const bool allowed = navigation_ ? navigation_(target) : target.isLocalFile();
    if (allowed && target.isLocalFile()) {
        loadUrl(target.toString(QUrl::FullyEncoded));
    }
}

void TextBrowserWebView::setNavigationHandler(NavigationHandler handler) {
    navigation_ = std::move(handler);
}

}  // namespace host
