#pragma once

#include <QString>

#include <cstdint>

namespace host {

// The question the host asks when the local service does not run.
struct RepairQuestion {
    QString caption;
    QString text;

    // The texts for the system's default UI language identifier, compared as a whole: only the
    // two neutral Chinese identifiers select Chinese.
    static RepairQuestion forLanguage(std::uint16_t languageId);
};

class RepairPrompt {
public:
    enum class Answer { yes, no, other };
    virtual ~RepairPrompt() = default;
    virtual Answer ask(const RepairQuestion& question) = 0;
};

// A Yes/No message box with the question icon and no owner window. Closing it without a choice
// (Esc, the window's close button) answers No.
class MessageBoxRepairPrompt final : public RepairPrompt {
public:
    Answer ask(const RepairQuestion& question) override;
};

}  // namespace host
