#pragma once

#include "app/pages/views/policy_page.h"

// The privacy policy (desktop page 17).
class PrivayPolicyView : public PolicyPage {
    Q_OBJECT
public:
    explicit PrivayPolicyView(QWidget* parent = nullptr);
};
