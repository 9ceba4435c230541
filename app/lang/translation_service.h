#pragma once

#include <QString>

namespace vuraze::types {
class LocaleName;
}

// The choice of a localized name from the service's name maps (0 English, 1 Simplified Chinese,
// 2 Traditional Chinese) by the device's locale: the platform's, not the app's.
namespace translation_service {

// What tells the device's locale in place of the system: the context's
// ServiceSlot<LocaleSource>, which the app leaves empty and tests fill with a locale of their
// choice.
class LocaleSource {
public:
    virtual ~LocaleSource() = default;
    virtual QString deviceLocaleTag() const = 0;
};

// The device's locale as a language tag ("zh-Hans-CN", "zh-TW", "en"): the context's
// LocaleSource, else the system locale's name with "-" between its parts.
QString deviceLocaleTag();

// The name-map index of a language tag: its first two parts decide ("en-US" 0; "zh-Hans" or
// "zh-CN" 1; "zh-Hant", "zh-TW" or "zh-HK" 2; any other pair 0). A tag of a single part writes
// the debug line "local is error" and gives 0.
int localIndexOf(const QString& tag);
// The index of the device's locale.
int getLocal();

// The name for the device's locale, else the English name (index 0), else the empty text.
QString getLocalName(const vuraze::types::LocaleName& name);

}  // namespace translation_service
