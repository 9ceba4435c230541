#pragma once

#include <QColor>

// The colours that are the same in both themes: artwork, status marks and brand accents. Every
// colour of the interface comes from the theme: the roles of theme_default::ThemeColors where
// light and dark differ, these where they do not.
namespace fixed_colours {

// Quiet marks: forward and expand arrows, the unchosen radio ring, the broken-picture frame.
inline constexpr QColor kMarkGrey{0x9A, 0xA3, 0xB1};
// The artwork's ink (the needle of the speed gauges) and the back arrow before the theme's text
// colour is set.
inline constexpr QColor kSlate{0x4A, 0x55, 0x68};
// Alarms: badges, an unreachable zone's quality, the delete-account edge in the light theme.
inline constexpr QColor kAlertRed{0xE5, 0x39, 0x35};
// The delete-account edge in the dark theme.
inline constexpr QColor kAlertRedOnDark{0xF2, 0x8B, 0x82};
// Smart choice: the lightning of the smart row and the sparkle of a zone's flag.
inline constexpr QColor kSmartOrange{0xFF, 0xAC, 0x47};
// Good quality: the filled bars, the zone row's arrow, the "already newest" tick.
inline constexpr QColor kQualityGreen{0x2E, 0xB8, 0x72};
// The bars of a quality not reached.
inline constexpr QColor kQualityGreenPale{0xC8, 0xEB, 0xD5};
// The brand's two colours: busy marks and focus of tiles; the second dot and the rail's badge.
inline constexpr QColor kBrandBlue{0x3B, 0x6E, 0xF5};
inline constexpr QColor kBrandCoral{0xFF, 0x5A, 0x4E};
// The keyboard focus ring.
inline constexpr QColor kFocusBlue{0x6C, 0x91, 0xE9};
// The shadow under the selector's list, in the dark and the light theme.
inline constexpr QColor kListShadowDark{0x0E, 0x12, 0x1A};
inline constexpr QColor kListShadowLight{0xE3, 0xE7, 0xEE};
// Vouchers: a card to use, an unclaimed card, the amount; the inbox row's actions.
inline constexpr QColor kVoucherIndigo{0x26, 0x22, 0x61};
inline constexpr QColor kVoucherGold{0xFF, 0xB1, 0x00};
inline constexpr QColor kVoucherOrange{0xFF, 0x82, 0x00};
inline constexpr QColor kInboxAmber{0xFF, 0xBA, 0x24};
// White text and marks on a coloured fill: voucher cards, badges, the selector's header, ticks.
inline constexpr QColor kOnColour{0xFF, 0xFF, 0xFF};
// The update dialog's panel and its message: white and black in both themes.
inline constexpr QColor kPanelWhite{0xFF, 0xFF, 0xFF};
inline constexpr QColor kPanelText{0x00, 0x00, 0x00};
// The lines between the inbox's rows (Qt's grey).
inline constexpr QColor kInboxLine{0xA0, 0xA0, 0xA4};
// The soft shadow around the selector's tip: black at 10 of 255, drawn in widening strokes.
inline constexpr QColor kTipShadow{0x00, 0x00, 0x00, 10};
// The voucher button's colour sweep, one lit character at a time.
inline constexpr QColor kSweep[] = {
    {0x8E, 0x44, 0xAD}, {0x34, 0x98, 0xDB}, {0xF1, 0xC4, 0x0F}, {0xE7, 0x4C, 0x3C}};

}  // namespace fixed_colours
