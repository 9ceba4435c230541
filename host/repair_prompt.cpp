/*
 * Picks the wording of the repair question by language identifier and shows it in a modal message
 * box, whose result becomes the answer the start-up acts on.
 */
#include "host/repair_prompt.h"

#include "host/system_language.h"

#include <QMessageBox>

namespace host {

RepairQuestion RepairQuestion::forLanguage(std::uint16_t languageId) {
    // The locale zh_CN, for instance, arrives as 0x0804, which matches neither case and gets the
    // English text.
    switch (languageId) {
        case langid::chineseTraditional:
            return {QStringLiteral("確認"), QStringLiteral("文件被損壞，是否修復文件?")};
        case langid::chineseSimplified:
            return {QStringLiteral("确认"), QStringLiteral("文件被损坏，是否修复文件?")};
        default:
            return {QStringLiteral("confirmation"),
                    QStringLiteral("The file is damaged, should you repair the file?")};
    }
}

RepairPrompt::Answer MessageBoxRepairPrompt::ask(const RepairQuestion& question) {
    QMessageBox box(QMessageBox::Question, question.caption, question.text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::yes;
        case QMessageBox::No:
            return Answer::no;
        // On this answer the start-up goes on without starting the service.
        default:
            return Answer::other;
    }
}

}  // namespace host
