/*
 * A default-constructible holder of one logger, with no operations of its own.
 */
#pragma once

#include "app/shared/logger.h"

// Referral codes.
class ReferralController {
public:
    ReferralController() = default;

private:
    Logger log_{QStringLiteral("ReferralController")};
};
