#pragma once

// Verification links and the account requests' language.
class EmailController {
public:
    EmailController() = default;
};
