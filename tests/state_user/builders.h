#pragma once

// Products as the tests of this area need them.

#include "vuraze/types/product.pb.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace state_user_testing {

// A plan of `num` periods, with a bonus of `bonus` periods of its own unit when not 0.
inline vuraze::types::Product plan(int num, vuraze::types::Period period, int bonus = 0,
                                   vuraze::types::Period bonusPeriod = vuraze::types::DAY) {
    vuraze::types::Product p;
    p.set_id(1);
    p.mutable_normal_time_period()->set_num(num);
    p.mutable_normal_time_period()->set_period(period);
    if (bonus != 0) {
        p.mutable_presenter_time_period()->set_num(bonus);
        p.mutable_presenter_time_period()->set_period(bonusPeriod);
    }
    return p;
}

// A plan with an id, prices in USD and extension entries.
inline vuraze::types::Product product(
    int id, vuraze::types::Period period, int num, const std::vector<double>& prices,
    std::initializer_list<std::pair<const char*, std::string>> extends = {}) {
    vuraze::types::Product p = plan(num, period);
    p.set_id(id);
    for (double amount : prices) {
        auto* price = p.add_price();
        price->set_amount(amount);
        price->set_currency("USD");
    }
    for (const auto& [key, value] : extends) {
        (*p.mutable_extends())[key] = value;
    }
    return p;
}

}  // namespace state_user_testing
