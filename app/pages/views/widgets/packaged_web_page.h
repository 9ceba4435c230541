#pragma once

#include "engine/plugins.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QProgressBar;
class QVBoxLayout;

// The web-view area of the pages that show a packaged HTML file (help article, privacy policy,
// terms of service), with the set-up they share: the view from the host's web-view plug-in is
// initialised, made transparent and denied pop-ups, then the page's file is loaded. A thin
// bar runs across its top while the view reports loading. Links followed inside the page stay
// in the packaged folder; http and https links go to the URL launcher; others are dropped.
class PackagedWebPage : public QWidget {
    Q_OBJECT
public:
    enum class Permissions {
        viewDefault,  // no handler: every request is left to the view
        askUser,      // the "WebView permission requested" alert decides
    };

    PackagedWebPage(Permissions permissions, QWidget* parent = nullptr);
    ~PackagedWebPage() override;

    // Runs the set-up. pathFor gives the asset path once the view stands; its file is logged as
    // "filename: <path>" and loaded. A platform error skips the rest and shows the "Error"
    // alert (object name errorAlertName) after the current frame. Answers whether the view
    // stands.
    bool start(const std::function<QString()>& pathFor, const QString& errorAlertName);

    engine::WebView* view() const { return view_.get(); }
    QProgressBar* progress() const { return progress_; }
    // The asset path and the address handed to the view; empty until loaded.
    const QString& assetPath() const { return assetPath_; }
    const QString& address() const { return address_; }

private:
    bool followLink(const QUrl& target);

    Permissions permissions_;
    std::unique_ptr<engine::WebView> view_;
    QVBoxLayout* layout_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QString assetPath_;
    QString address_;
};
