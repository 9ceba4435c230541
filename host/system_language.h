#pragma once

#include <QString>

#include <cstdint>

namespace host {

// Language identifiers of the original platform, which the repair question is keyed on.
namespace langid {
inline constexpr std::uint16_t chineseTraditional = 0x7C04;  // neutral, Traditional script
inline constexpr std::uint16_t chineseSimplified = 0x0004;   // neutral, Simplified script
inline constexpr std::uint16_t chineseChina = 0x0804;
inline constexpr std::uint16_t chineseTaiwan = 0x0404;
inline constexpr std::uint16_t chineseHongKong = 0x0C04;
inline constexpr std::uint16_t englishUnitedStates = 0x0409;
}  // namespace langid

// The identifier of a POSIX locale name ("zh_TW.UTF-8", "zh_Hant", "en_US@euro"): its
// language, script and territory matter; encoding and modifier do not.
std::uint16_t languageIdForLocale(const QString& posixLocale);

// The locale the user's messages are in: LC_ALL, else LC_MESSAGES, else LANG, as POSIX
// orders them. This is the system's locale, not a setting of ours.
QString systemLocaleName();

// The system's default UI language identifier.
std::uint16_t systemDefaultUiLanguage();

}  // namespace host
