/*
 * Selects the terms document; the base class does the rest.
 */
#include "app/pages/views/termof_service_view.h"

TermofServiceView::TermofServiceView(QWidget* parent)
    : PolicyPage(packaged_pages::Policy::terms, QStringLiteral("TermofServiceView"), parent) {}
