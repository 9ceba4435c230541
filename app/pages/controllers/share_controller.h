#pragma once

// Sharing of the referral text.
class ShareController {
public:
    ShareController() = default;
};
