/*
 * Makes both sheet texts through one helper, so they differ in nothing but the font; the context
 * supplies the text styles and, as the label's parent, owns the label and deletes it with itself.
 */
#include "app/pages/views/widgets/sheet_text.h"

#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

namespace {

QLabel* sheetText(const QString& text, const QFont& font, QWidget* context) {
    auto* label = new PlainLabel(text, context);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

QLabel* bottomsheetHeaderText(const QString& text, QWidget* context) {
    return sheetText(text, theme_default::textStyles(context).displayLarge, context);
}

QLabel* bottomsheetMsgtext(const QString& text, QWidget* context) {
    return sheetText(text, theme_default::textStyles(context).displayMedium, context);
}
