#pragma once

#include <QString>

#include <functional>

namespace vuraze::types {
class LocaleName;
}

// The choice of a localized name from the service's name maps (0 English, 1 Simplified Chinese,
// 2 Traditional Chinese) by the device's locale: the platform's, not the app's.
namespace translation_service {

// The device's locale as a language tag ("zh-Hans-CN", "zh-TW", "en"). By default the system
// locale's name with "-" between its parts; tests install their own.
QString deviceLocaleTag();
// Replaces the source of the device's locale; an empty function restores the default.
void setDeviceLocaleSource(std::function<QString()> source);

// The name-map index of a language tag: its first two parts decide ("en-US" 0; "zh-Hans" or
// "zh-CN" 1; "zh-Hant", "zh-TW" or "zh-HK" 2; any other pair 0). A tag of a single part writes
// the debug line "local is error" and gives 0.
int localIndexOf(const QString& tag);
// The index of the device's locale.
int getLocal();

// The name for the device's locale, else the English name (index 0), else the empty text.
QString getLocalName(const vuraze::types::LocaleName& name);

}  // namespace translation_service
