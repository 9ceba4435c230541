#pragma once

#include "engine/plugins.h"

#include <QObject>
#include <QPointer>
#include <QTextBrowser>

#include <optional>

namespace host {

// The embedded view of packaged pages: a text browser that shows local HTML files (no scripts,
// no network). It never opens a window of its own, and follows in place only links to local files
// that the navigation handler (when one is set) lets through. As its
// pages run no scripts they never ask for a permission: the interface's default serves.
class TextBrowserWebView final : public QObject, public engine::WebView {
    Q_OBJECT
public:
    explicit TextBrowserWebView(QWidget* parent);
    ~TextBrowserWebView() override;

    QWidget* widget() override { return browser_; }
    bool initialize() override;
    bool setBackgroundColor(const QColor& colour) override;
    bool setPopupWindowPolicy(PopupPolicy policy) override;
    void loadUrl(const QString& location) override;
    void setLoadingStateHandler(std::function<void(LoadingState)> handler) override;
    void setNavigationHandler(NavigationHandler handler) override;

    PopupPolicy popupPolicy() const { return popupPolicy_; }
    QTextBrowser* browser() const { return browser_; }

    // The local file a location names (a plain path or a file: URL); empty for anything else.
    static std::optional<QString> localFile(const QString& location);

private:
    void report(LoadingState state);
    void onAnchorClicked(const QUrl& link);

    QPointer<QTextBrowser> browser_;
    PopupPolicy popupPolicy_ = PopupPolicy::allow;
    std::function<void(LoadingState)> handler_;
    NavigationHandler navigation_;
};

class TextBrowserWebViewFactory final : public engine::WebViewFactory {
public:
    std::unique_ptr<engine::WebView> create(QWidget* parent) override {
        return std::make_unique<TextBrowserWebView>(parent);
    }
};

}  // namespace host
