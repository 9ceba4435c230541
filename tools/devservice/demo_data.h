#pragma once

// The demo world the stand-in service starts with: zones in several countries with their nodes
// and delays, plans with prices, payment vendors, promotions, notifications, versions and the
// files of the asset bundle. Texts come in English, Simplified and Traditional Chinese.

#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/app.pb.h"
#include "vuraze/types/notify.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/product.pb.h"
#include "vuraze/types/promotion.pb.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace devservice::demo {

// Language codes as the requests carry them.
inline const std::vector<std::string> kLanguages = {"en", "zhs", "zht"};
// "en", "zhs" or "zht" for any spelling a request uses ("ZHS", "zh", ...); "en" when unknown.
std::string languageCode(const std::string& requested);

// The demo's zones and nodes; with `zones` above the demo's own count, made-up zones follow
// ("z0008", ... with one node each and the flags of the demo's countries) up to that count.
vuraze::services::app_local::NodeConf nodeConf(int zones = 0);
// Node id -> typical delay in ms, for every node of `conf`.
std::map<std::string, int> nodeDelays(const vuraze::services::app_local::NodeConf& conf);

// The demo's plans; with `count` above their number, made-up monthly plans follow ("Plan 7", ...)
// up to that count, for large lists in demos and benchmarks.
std::vector<vuraze::types::Product> products(int64_t now, int count = 0);
std::vector<vuraze::types::PayGather> payGathers();
// Titles and contents per language are in the extends entries "title_<lang>", "content_<lang>".
std::vector<vuraze::types::Promotion> promotions(int64_t now);
std::map<std::string, vuraze::types::PromotionOverview> promotionOverviews();  // by language
// With `count` above the demo's three, made-up inbox notifications follow ("n-0004", ...) up to
// that count; they pop up nowhere.
std::map<std::string, std::vector<vuraze::types::Notify>> notifications(int64_t now, int count = 0);

// Made-up vouchers of an account ("Voucher 1", ... ids from 900001): usable ones, every fourth
// one used.
std::vector<vuraze::types::UserPromotion> vouchers(int64_t now, int count);
// Made-up completed orders of an account (ids from 700001), an hour apart going back from now:
// months paid in turn by card, Alipay, WeChat and crypto, every fifth one free.
std::vector<vuraze::types::Order> orders(int64_t now, int count);

vuraze::types::AppInfo appInfo();
// Made-up devices of an account beside this one ("dev-0002", ... named "Device 2", ...), phones
// and computers in turn, numbered from `first`.
std::vector<vuraze::types::AppInfo::Dev> otherDevices(int first, int last);
// The published version: 1.1.0, newer than the installed 1.0.0, only when an update is to be
// offered; else the installed version itself.
vuraze::types::AppVersion appVersion(bool offerUpdate);
// The demo packages' contents by their SHA-256 (lower-case hex), which the version names.
std::map<std::string, QByteArray> packages();
std::string url(int kind);  // by GetUrl.Request.Kind

// Relative path inside the asset bundle -> contents.
std::map<QString, QByteArray> assetFiles();

}  // namespace devservice::demo
