/*
 * Picks one text out of a protobuf map by the device's language. getLocalName takes its key from
 * getLocal, which passes deviceLocaleTag through localIndexOf. Nothing is cached, so each lookup
 * reads the locale again.
 */
#include "app/lang/translation_service.h"

#include "app/shared/console.h"
#include "app/shared/service_slot.h"

#include <QLocale>
#include <QStringList>

#include "vuraze/types/common.pb.h"

namespace translation_service {
namespace {

QString systemLocaleTag() {
    // QLocale names look like "zh_CN"; localIndexOf splits on "-" and needs "zh-CN".
    return QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

}  // namespace

QString deviceLocaleTag() {
    const LocaleSource* source = ServiceSlot<LocaleSource>::get();
    return source != nullptr ? source->deviceLocaleTag() : systemLocaleTag();
}

int localIndexOf(const QString& tag) {
    const QStringList parts = tag.split(QLatin1Char('-'));
    // Also guards parts[1] below: "en" splits into one part only.
    if (parts.size() < 2) {
        console::printLine(QStringLiteral("local is error"));
        return 0;
    }
    // Later parts are ignored, so "zh-Hans-CN" is compared as "zh-Hans".
    const QString pair = parts[0] + QLatin1Char('-') + parts[1];
    if (pair == QLatin1String("zh-Hans") || pair == QLatin1String("zh-CN")) {
        return 1;
    }
    if (pair == QLatin1String("zh-Hant") || pair == QLatin1String("zh-TW") ||
        pair == QLatin1String("zh-HK")) {
        return 2;
    }
    return 0;
}

int getLocal() {
    return localIndexOf(deviceLocaleTag());
}

QString getLocalName(const vuraze::types::LocaleName& name) {
    const auto& names = name.names();
    auto it = names.find(static_cast<google::protobuf::uint32>(getLocal()));
    // With index 2 missing, key 0 is tried; if that is missing too, the iterator is again end().
    if (it == names.end()) {
        it = names.find(0);
    }
    return it == names.end() ? QString() : QString::fromStdString(it->second);
}

}  // namespace translation_service
