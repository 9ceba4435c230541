#pragma once

// The password change of the account settings.
class PasswordController {
public:
    PasswordController() = default;
};
