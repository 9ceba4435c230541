/*
 * Names the page numbers as plain ints, so PageIndex::vip can be stored or compared as 1 without a
 * cast.
 */
#pragma once

// The values of HomeController::pageIndex: the page the desktop frame shows.
struct PageIndex {
    enum : int {
        home = 0,
        vip = 1,
        selector = 2,
        account = 3,
        // The trailing underscore is needed because register is a reserved word in C++.
        register_ = 4,
        forgetPwd = 5,
        accountSettings = 6,
        appSettings = 7,
        purchaseHistory = 8,
        helpCentre = 9,
        help = 10,
        bindEmail = 11,
        tabletPassword = 12,
        tabletDevices = 13,
        tabletRouting = 14,
        tabletTheming = 15,
        tabletAbout = 16,
        privacyPolicy = 17,
        termsOfService = 18,
        payment = 19,
        voucher = 20,
        inbox = 21,
    };
};
