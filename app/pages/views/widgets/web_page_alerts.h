#pragma once

#include "engine/plugins.h"

#include <QString>

class QWidget;

// The two alerts of the pages that show packaged HTML, built on the spot over the page (not
// cards of the dialog service).
namespace web_page_alerts {

// "Error" with the lines "Code: <code>" and "Message: <message>" (the word null for an empty
// message) and the action "Continue". Shown after the current frame, and only while `over`
// still exists.
void showPlatformError(QWidget* over, const QString& objectName, const QString& code,
                       const QString& message);

// The set-up of a web view that shows packaged HTML, in this order: initialise, a transparent
// background, pop-up windows denied. The first step the platform refuses ends it: the "Error"
// alert (named objectName) tells which, the view's widget is hidden (the area stays empty) and
// the answer is false.
bool prepareView(engine::WebView& view, QWidget* over, const QString& objectName);

// "WebView permission requested" with Deny and Allow. The reply is called exactly once: deny,
// allow, or none (the view's default) when the alert goes without a choice.
void askPermission(QWidget* over, const QString& kind, engine::WebView::PermissionReply reply);

}  // namespace web_page_alerts
