#pragma once

#include <QString>

#include <chrono>

// Short texts over the user interface, asked for by code that builds no widgets (models,
// controllers, the diagnostics). The user interface fills the context's `ServiceSlot<Sink>` with
// the sink that shows them when it builds its root; until then, and after the sink is gone, a
// notice is dropped.
namespace notice {

inline constexpr std::chrono::milliseconds kDefaultDuration{2000};

// What shows the notices: the toast overlay of the user interface's root.
class Sink {
public:
    virtual ~Sink() = default;
    // A text toast for duration.
    virtual void showNotice(const QString& text, std::chrono::milliseconds duration) = 0;
    // The diagnostic notification of a service answer: its name and its data.
    virtual void showDiagnostic(const QString& data, const QString& name) = 0;
};

// The sink of the current app context (nullptr: none).
Sink* sink();

// Through the installed sink; nothing happens without one.
void showToast(const QString& text, std::chrono::milliseconds duration = kDefaultDuration);
void showDiagnostic(const QString& data, const QString& name);

}  // namespace notice
