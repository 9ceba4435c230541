#pragma once

// Payment methods and orders.
class OrderController {
public:
    OrderController() = default;
};
