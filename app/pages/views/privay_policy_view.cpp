/*
 * Hands PolicyPage the privacy policy and this page's object name.
 */
#include "app/pages/views/privay_policy_view.h"

PrivayPolicyView::PrivayPolicyView(QWidget* parent)
    : PolicyPage(packaged_pages::Policy::privacy, QStringLiteral("PrivayPolicyView"), parent) {}
