#pragma once

#include <QString>

class QLabel;
class QWidget;

// Left-aligned, wrapped title and body texts of the phone bottom sheets, in the theme's large and
// medium display styles.
QLabel* bottomsheetHeaderText(const QString& text, QWidget* context);
QLabel* bottomsheetMsgtext(const QString& text, QWidget* context);
