#pragma once

// In-app purchases (phones only).
class IAPController {
public:
    IAPController() = default;
};
