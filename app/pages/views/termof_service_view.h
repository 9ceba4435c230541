#pragma once

#include "app/pages/views/policy_page.h"

// The terms of service (desktop page 18).
class TermofServiceView : public PolicyPage {
    Q_OBJECT
public:
    explicit TermofServiceView(QWidget* parent = nullptr);
};
