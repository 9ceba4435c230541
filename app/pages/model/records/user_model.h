#pragma once

#include <QString>

#include <optional>

// Registered at start-up; nothing sets or reads it.
class UserModel {
public:
    std::optional<QString> id;
};
