#pragma once

#include <QString>

// A promotion as the voucher list shows it.
struct Voucher {
    QString id;
    friend bool operator==(const Voucher& a, const Voucher& b) { return a.id == b.id; }
};
