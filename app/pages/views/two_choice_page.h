#pragma once

#include "app/theme/theme_default.h"

class QWidget;

namespace connection_widgets {
class RadioRow;
class TopBar;
}  // namespace connection_widgets

// The shape of the settings pages that offer one choice of two (routing, theme).
namespace two_choice_page {

// Top bar, two radio rows with a divider between them, the rest empty.
void layOut(QWidget* page, connection_widgets::TopBar* bar, connection_widgets::RadioRow* first,
            connection_widgets::RadioRow* second);

// The page's background in the theme's colours.
void paint(QWidget* page, const theme_default::ThemeColors& colours);

}  // namespace two_choice_page
