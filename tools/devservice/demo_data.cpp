/*
 * Builds the demo's content as protobuf messages and maps: zones and nodes, plans, promotions,
 * notices, orders, devices, packages and pictures. Small tables and numbered loops feed the
 * builders, and times are offsets from the caller's now in seconds. Where a table exists, a larger
 * count appends generated entries after it and a smaller one never shortens it. Some results must
 * agree: nodeDelays() reads the conf from nodeConf(), appVersion() hands out hashes that are keys
 * of packages(), and flag and banner names lead to entries of assetFiles().
 */
#include "tools/devservice/demo_data.h"

#include "vuraze/services/app-local/api.pb.h"

#include <QCryptographicHash>
#include <QSysInfo>

#include <algorithm>
#include <cctype>

namespace devservice::demo {
namespace types = vuraze::types;
namespace api = vuraze::services::app_local;

namespace {

// One text in the three languages of the demo. It only borrows its pointers, so the strings must
// live until fill() or pick() has used them; the tables use literals, which always do.
struct Texts {
    const char* en;
    const char* zhs;
    const char* zht;
};

// The map is keyed by number, with 0 for English, 1 for simplified and 2 for traditional Chinese.
// This order is fixed here and differs from the suffixed string keys of fillExtends().
void fill(types::LocaleName* name, const Texts& t) {
    (*name->mutable_names())[0] = t.en;
    (*name->mutable_names())[1] = t.zhs;
    (*name->mutable_names())[2] = t.zht;
}

// Key "title" becomes "title_en", "title_zhs" and "title_zht". Entries already present under those
// keys are overwritten.
void fillExtends(google::protobuf::Map<std::string, std::string>* map, const char* key,
                 const Texts& t) {
    (*map)[std::string(key) + "_en"] = t.en;
    (*map)[std::string(key) + "_zhs"] = t.zhs;
    (*map)[std::string(key) + "_zht"] = t.zht;
}

// Expects a code as languageCode() returns it; anything else falls back to English.
const char* pick(const Texts& t, const std::string& lang) {
    return lang == "zhs" ? t.zhs : lang == "zht" ? t.zht : t.en;
}

struct CityDef {
    const char* id;
    Texts name;
};

// Its id also names the flag picture, and its tags must be among the tag ids that nodeConf()
// announces.
struct ZoneDef {
    const char* id;
    Texts name;
    Texts continent;
    std::vector<CityDef> cities;
    std::vector<const char*> tags;
};

const Texts kAsia{"Asia", "亚洲", "亞洲"};
const Texts kEurope{"Europe", "欧洲", "歐洲"};
const Texts kNorthAmerica{"North America", "北美洲", "北美洲"};

// Built on the first call and shared afterwards. The order matters: generated zones borrow their
// continent and flag by index into this list.
const std::vector<ZoneDef>& zoneDefs() {
    static const std::vector<ZoneDef> defs = {
        {"jp",
         {"Japan", "日本", "日本"},
         kAsia,
         {{"tyo", {"Tokyo", "东京", "東京"}}, {"osa", {"Osaka", "大阪", "大阪"}}},
         {"gaming", "streaming"}},
        {"sg",
         {"Singapore", "新加坡", "新加坡"},
         kAsia,
         {{"sin", {"Singapore", "新加坡", "新加坡"}}},
         {"gaming"}},
        {"kr",
         {"South Korea", "韩国", "韓國"},
         kAsia,
         {{"sel", {"Seoul", "首尔", "首爾"}}},
         {"gaming"}},
        {"us",
         {"United States", "美国", "美國"},
         kNorthAmerica,
         {{"lax", {"Los Angeles", "洛杉矶", "洛杉磯"}}, {"nyc", {"New York", "纽约", "紐約"}}},
         {"streaming"}},
        {"ca",
         {"Canada", "加拿大", "加拿大"},
         kNorthAmerica,
         {{"yyz", {"Toronto", "多伦多", "多倫多"}}},
         {}},
        {"gb",
         {"United Kingdom", "英国", "英國"},
         kEurope,
         {{"lon", {"London", "伦敦", "倫敦"}}},
         {"streaming"}},
        {"de",
         {"Germany", "德国", "德國"},
         kEurope,
         {{"fra", {"Frankfurt", "法兰克福", "法蘭克福"}}},
         {}},
    };
    return defs;
}

// zone and city must repeat ids from zoneDefs(), as nothing checks them. delayMs is not part of
// the node message; it reaches callers only through nodeDelays().
struct NodeDef {
    const char* id;
    const char* zone;
    const char* city;
    int delayMs;
    types::VipType type;
    std::vector<const char*> tags;
};

// The position in this list decides a node's address, because nodeConf() numbers the nodes in
// order starting from 10.
const std::vector<NodeDef>& nodeDefs() {
    static const std::vector<NodeDef> defs = {
        {"jp-tyo-01", "jp", "tyo", 48, types::DEFAULT, {"gaming"}},
        {"jp-tyo-02", "jp", "tyo", 52, types::SVIP, {"gaming", "streaming"}},
        {"jp-osa-01", "jp", "osa", 57, types::DEFAULT, {"streaming"}},
        {"sg-sin-01", "sg", "sin", 71, types::DEFAULT, {"gaming"}},
        {"kr-sel-01", "kr", "sel", 63, types::DEFAULT, {"gaming"}},
        {"us-lax-01", "us", "lax", 148, types::DEFAULT, {"streaming"}},
        {"us-nyc-01", "us", "nyc", 205, types::SVIP, {"streaming"}},
        {"ca-yyz-01", "ca", "yyz", 192, types::DEFAULT, {}},
        {"gb-lon-01", "gb", "lon", 226, types::DEFAULT, {"streaming"}},
        {"de-fra-01", "de", "fra", 231, types::DEFAULT, {}},
    };
    return defs;
}

types::Price price(double amount, const char* currency) {
    types::Price p;
    p.set_amount(amount);
    p.set_currency(currency);
    return p;
}

// Fills a submessage in place, so calling it also marks that field as present.
void period(types::TimePeriod* p, int num, types::Period unit) {
    p->set_num(num);
    p->set_period(unit);
}

// The viewBox equals the pixel size, so body is drawn in plain pixel coordinates and whatever
// reaches past the edge is cut off.
QByteArray svg(int width, int height, const QByteArray& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) +
           "\" height=\"" + QByteArray::number(height) + "\" viewBox=\"0 0 " +
           QByteArray::number(width) + " " + QByteArray::number(height) + "\">" + body + "</svg>\n";
}

// Divides the 60 by 40 flag into equal bands, side by side if vertical and stacked otherwise. An
// empty list gives an empty body, and the division by n is then never reached.
QByteArray stripes(const std::vector<const char*>& colours, bool vertical) {
    QByteArray body;
    const int n = int(colours.size());
    for (int i = 0; i < n; ++i) {
        const int from = i * (vertical ? 60 : 40) / n;
        // The extra pixel covers the gaps left by integer division. Three stacked bands start at
        // 0, 13 and 26 and are 14 high, so they end at 40; the next band paints over the overlap.
        const int size = (vertical ? 60 : 40) / n + 1;
        body +=
            vertical
                ? "<rect x=\"" + QByteArray::number(from) + "\" y=\"0\" width=\"" +
                      QByteArray::number(size) + "\" height=\"40\" fill=\"" + colours[i] + "\"/>"
                : "<rect x=\"0\" y=\"" + QByteArray::number(from) + "\" width=\"60\" height=\"" +
                      QByteArray::number(size) + "\" fill=\"" + colours[i] + "\"/>";
    }
    return body;
}

}  // namespace

// Reduces a locale name to one of the codes used here. "zh_TW" and "zh_Hant_HK" give "zht",
// "zh_CN" gives "zhs", and an empty or unknown name gives "en".
std::string languageCode(const std::string& requested) {
    std::string lower = requested;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The traditional forms are tested first because they begin with "zh" too and would otherwise
    // be caught by the test below.
    if (lower == "zht" || lower.rfind("zh_hant", 0) == 0 || lower == "zh_tw" || lower == "zh_hk") {
        return "zht";
    }
    if (lower.rfind("zh", 0) == 0) {
        return "zhs";
    }
    return "en";
}

namespace {
// Turns a table row into a node message. host is a running number that must differ for each node,
// since the addresses are derived from it.
void addNode(api::NodeConf& conf, const NodeDef& def, int host) {
    types::Node* node = conf.add_nodes();
    node->set_id(def.id);
    node->set_zone(def.zone);
    node->set_city(def.city);
    node->set_node_type(def.type);
    node->set_health_check_method("tcp");
    for (const char* tag : def.tags) {
        node->add_tags(tag);
    }
    // Addresses from the documentation ranges: nothing real is ever reached.
    types::IpAddr* v4 = node->add_ipv4();
    // Only the last part varies, so the IPv4 addresses repeat after 256 nodes: hosts 10 and 266
    // both end in 10. The IPv6 address below still tells them apart.
    for (uint32_t part : {203u, 0u, 113u, uint32_t(host % 256)}) {
        v4->add_values(part);
    }
    types::IpAddr* v6 = node->add_ipv6();
    // host is split over the last two 16-bit groups; 70000 becomes 1 and 4464.
    for (uint32_t part :
         {0x2001u, 0xdb8u, 0u, 0u, 0u, 0u, uint32_t(host / 65536), uint32_t(host % 65536)}) {
        v6->add_values(part);
    }
    types::Node::Protocol* protocol = node->mutable_protocol();
    protocol->set_name("trojan");
    protocol->set_port(443);
    protocol->mutable_ws()->set_path("/tunnel");
    // The server name is built from the node id, so it is as unique as the id is.
    protocol->mutable_tls()->set_sni(std::string(def.id) + ".nodes.zent.example.com");
    protocol->mutable_tls()->add_alpn("h2");
    protocol->mutable_tls()->add_alpn("http/1.1");
}

// The delay of a made-up node: spread over the demo's range by its number.
int madeUpDelay(int number) {
    // Results lie between 40 and 299. As 37 and 260 share no factor, 260 numbers in a row give
    // different delays; number 10 gives 40 + 370 % 260 = 150.
    return 40 + (number * 37) % 260;
}
}  // namespace

// zones is the total wanted. The seven zones of the table are always there, so 0 or 7 gives just
// those and 9 adds z0008 and z0009 with one node each.
api::NodeConf nodeConf(int zones) {
    api::NodeConf conf;
    const std::vector<std::pair<const char*, Texts>> tags = {
        {"streaming", {"Streaming", "流媒体", "串流"}},
        {"gaming", {"Gaming", "游戏加速", "遊戲加速"}},
    };
    // The ids must cover every tag used in the zone and node tables, or a client would find a tag
    // without a name.
    for (const auto& [id, name] : tags) {
        types::Tag* tag = conf.add_tags();
        tag->set_id(id);
        fill(tag->mutable_name(), name);
    }
    for (const ZoneDef& def : zoneDefs()) {
        types::Zone* zone = conf.add_zones();
        zone->set_id(def.id);
        fill(zone->mutable_name(), def.name);
        fill(zone->mutable_continent(), def.continent);
        // A bare file name; assetFiles() stores the picture under img/flag/ with the same name.
        zone->set_flag(std::string(def.id) + ".svg");
        for (const CityDef& c : def.cities) {
            types::Zone::City* city = zone->add_cities();
            city->set_id(c.id);
            fill(city->mutable_name(), c.name);
        }
        for (const char* tag : def.tags) {
            zone->add_tags(tag);
        }
    }
    // The counter runs on into the generated nodes: the table takes 10 to 19, so the node of z0008
    // gets 20.
    int host = 10;
    for (const NodeDef& def : nodeDefs()) {
        addNode(conf, def, host++);
    }
    const auto& defs = zoneDefs();
    for (int n = int(defs.size()) + 1; n <= zones; ++n) {
        // Goes round the table: zone 8 takes index 1 and looks like Singapore, zone 14 takes index
        // 0 and looks like Japan. Only the continent and the flag are borrowed.
        const ZoneDef& like = defs[size_t(n) % defs.size()];
        char id[16];
        // Four digits are the minimum, not a limit, and the buffer has room for any int.
        std::snprintf(id, sizeof id, "z%04d", n);
        const std::string number = std::to_string(n);
        types::Zone* zone = conf.add_zones();
        zone->set_id(id);
        // The joined strings are temporaries that live until the end of this statement, which is
        // long enough because fill() copies them. Storing this Texts in a variable would leave
        // dangling pointers.
        fill(zone->mutable_name(),
             {("Zone " + number).c_str(), ("区域 " + number).c_str(), ("區域 " + number).c_str()});
        fill(zone->mutable_continent(), like.continent);
        zone->set_flag(std::string(like.id) + ".svg");
        types::Zone::City* city = zone->add_cities();
        city->set_id("c1");
        fill(city->mutable_name(),
             {("City " + number).c_str(), ("城市 " + number).c_str(), ("城市 " + number).c_str()});
        // Kept in a named string because the NodeDef below only points to it.
        const std::string node = std::string(id) + "-c1-01";
        // The delay of 0 is a filler that addNode() does not read; nodeDelays() works out the real
        // one from the node's position.
        addNode(conf, NodeDef{node.c_str(), id, "c1", 0, types::DEFAULT, {}}, host++);
    }
    return conf;
}

// Gives a delay for each node of the table and of conf, keyed by node id. The table's ids are
// included even if conf lacks them.
std::map<std::string, int> nodeDelays(const api::NodeConf& conf) {
    std::map<std::string, int> out;
    for (const NodeDef& def : nodeDefs()) {
        out[def.id] = def.delayMs;
    }
    for (int i = 0; i < conf.nodes_size(); ++i) {
        // emplace() keeps an existing entry, so the table's delays win and only generated nodes
        // get a made-up one. In a conf from nodeConf() the first of those has index 10 and gets
        // 150.
        out.emplace(conf.nodes(i).id(), madeUpDelay(i));
    }
    return out;
}

// count is a total here as well: up to 6 it returns the table alone, and 8 adds plans 7 and 8. now
// only places the discount window.
std::vector<types::Product> products(int64_t now, int count) {
    // bonus is counted in the same unit as num, so the yearly row means 12 months plus 2. A bonus
    // or discount of 0 means that there is none.
    struct Def {
        int id;
        const char* name;
        int num;
        types::Period unit;
        int bonus;
        double usd;
        double rmb;
        int devices;
        bool isDefault;
        int discount;
    };
    const std::vector<Def> defs = {
        {1, "Weekly", 1, types::WEEK, 0, 3.99, 28, 3, false, 0},
        {2, "Monthly", 1, types::MONTH, 0, 9.99, 68, 3, false, 0},
        {3, "Quarterly", 3, types::MONTH, 0, 26.99, 188, 5, false, 0},
        {4, "Half-yearly", 6, types::MONTH, 1, 47.99, 328, 5, false, 0},
        {5, "Yearly", 12, types::MONTH, 2, 79.99, 548, 5, true, 20},
        // Priced 0: the client leaves it out of its list.
        {6, "Trial", 1, types::DAY, 0, 0, 0, 1, false, 0},
    };
    std::vector<types::Product> out;
    for (const Def& def : defs) {
        types::Product p;
        p.set_id(def.id);
        p.set_snapshot_id("ps-" + std::to_string(def.id) + "-2");
        p.set_name(def.name);
        p.set_desc(std::string(def.name) + " plan");
        p.set_max_online_devices(def.devices);
        period(p.mutable_normal_time_period(), def.num, def.unit);
        // Without a bonus the field stays absent, which a client can tell from a period of zero.
        if (def.bonus > 0) {
            period(p.mutable_presenter_time_period(), def.bonus, def.unit);
        }
        // The allowance follows num and ignores the unit: weekly and monthly plans both get 200,
        // the yearly one 2400.
        p.mutable_net_work_flow()->set_num(def.num * 200);
        p.mutable_net_work_flow()->set_unit(types::GBYTE);
        *p.add_price() = price(def.usd, "USD");
        *p.add_price() = price(def.rmb, "RMB");
        p.set_vendorid("zent." + std::to_string(def.id));
        p.set_app_channel(types::WINDOWS);
        p.set_product_type(types::BASE);
        if (def.isDefault) {
            (*p.mutable_extends())["default"] = "1";
        }
        // The extends map holds strings, so the numbers go in as text. The window opened a day ago
        // and closes in seven days, which makes the discount active at now.
        if (def.discount > 0) {
            (*p.mutable_extends())["discount"] = std::to_string(def.discount);
            (*p.mutable_extends())["discount_start"] = std::to_string(now - 24 * 3600);
            (*p.mutable_extends())["discount_end"] = std::to_string(now + 7 * 24 * 3600);
        }
        out.push_back(std::move(p));
    }
    // Ids continue after the table, so they stay unique as long as the table is numbered from 1
    // without gaps.
    for (int n = int(defs.size()) + 1; n <= count; ++n) {
        types::Product p;
        p.set_id(n);
        p.set_snapshot_id("ps-" + std::to_string(n) + "-1");
        p.set_name("Plan " + std::to_string(n));
        p.set_desc("Plan " + std::to_string(n));
        p.set_max_online_devices(3);
        // The length cycles through 1 to 12 months: plan 7 lasts 8 months and plan 12 lasts 1. The
        // price is the monthly one times the length, so plan 7 costs 79.92 USD or 544 RMB.
        period(p.mutable_normal_time_period(), 1 + n % 12, types::MONTH);
        const double months = 1 + n % 12;
        *p.add_price() = price(9.99 * months, "USD");
        *p.add_price() = price(68 * months, "RMB");
        p.set_vendorid("zent." + std::to_string(n));
        p.set_app_channel(types::WINDOWS);
        p.set_product_type(types::BASE);
        out.push_back(std::move(p));
    }
    return out;
}

// Groups payment methods by the vendor that handles them, one message for each vendor.
std::vector<types::PayGather> payGathers() {
    std::vector<types::PayGather> out;
    auto add = [&](types::OrderVendor vendor, std::vector<types::PayMethod> methods) {
        types::PayGather g;
        g.set_order_vendor(vendor);
        for (types::PayMethod m : methods) {
            g.add_pay_methods(m);
        }
        out.push_back(std::move(g));
    };
    // Methods the desktop has a tile for (a name and a picture).
    add(types::STRIPE, {types::CARD});
    add(types::DALIZF, {types::ALI, types::WECHAT});
    // WECHAT is listed under two vendors, so a method alone does not identify a group; the vendor
    // is needed too.
    add(types::BJZF, {types::WECHAT});
    add(types::CRYPTOMUS, {types::CRYPTO});
    return out;
}

// Gives two promotions that are already running at now and one that has yet to start, so both
// cases can be shown.
std::vector<types::Promotion> promotions(int64_t now) {
    std::vector<types::Promotion> out;
    {
        types::Promotion p;
        p.set_id(101);
        p.set_promotype(types::VOUCHER);
        *p.add_voucher() = price(2, "USD");
        *p.add_voucher() = price(15, "RMB");
        // This period is separate from the start and end times below, which bound the promotion
        // itself.
        period(p.mutable_valid_period(), 30, types::DAY);
        p.set_redeem_max(1000);
        p.set_daily_redeem_max(100);
        p.set_start_time(now - 24 * 3600);
        p.set_end_time(now + 30 * 24 * 3600);
        // The texts quote the amounts set above, 2 USD and 15 RMB, so the two must be changed
        // together. The same holds for the other promotions.
        fillExtends(p.mutable_extends(), "title", {"Welcome voucher", "新人优惠券", "新人優惠券"});
        fillExtends(p.mutable_extends(), "content",
                    {"$2 off any plan", "任意套餐立减 15 元", "任意套餐立減 15 元"});
        out.push_back(std::move(p));
    }
    {
        types::Promotion p;
        p.set_id(102);
        p.set_promotype(types::VOUCHER);
        *p.add_voucher() = price(8, "USD");
        *p.add_voucher() = price(55, "RMB");
        period(p.mutable_valid_period(), 14, types::DAY);
        p.set_redeem_max(200);
        p.set_start_time(now - 3600);
        p.set_end_time(now + 14 * 24 * 3600);
        fillExtends(p.mutable_extends(), "title",
                    {"Yearly plan voucher", "年度套餐优惠券", "年度套餐優惠券"});
        fillExtends(p.mutable_extends(), "content",
                    {"$8 off the yearly plan", "年度套餐立减 55 元", "年度套餐立減 55 元"});
        (*p.mutable_extends())["products"] = "12mf2m";
        out.push_back(std::move(p));
    }
    {
        types::Promotion p;
        p.set_id(103);
        p.set_promotype(types::VOUCHER);
        *p.add_voucher() = price(5, "USD");
        *p.add_voucher() = price(35, "RMB");
        period(p.mutable_valid_period(), 30, types::DAY);
        // Starts three days after now and runs for 30 days; no redeem limits are set on it.
        p.set_start_time(now + 3 * 24 * 3600);
        p.set_end_time(now + 33 * 24 * 3600);
        fillExtends(p.mutable_extends(), "title",
                    {"Anniversary voucher", "周年庆优惠券", "週年慶優惠券"});
        fillExtends(p.mutable_extends(), "content",
                    {"$5 off, coming soon", "立减 35 元，即将开始", "立減 35 元，即將開始"});
        out.push_back(std::move(p));
    }
    return out;
}

// Holds one overview per language code, each with texts in that language only, unlike the
// promotions, which carry all three at once.
std::map<std::string, types::PromotionOverview> promotionOverviews() {
    const Texts title{"Invite friends, earn free days", "邀请好友，赢取免费天数",
                      "邀請好友，贏取免費天數"};
    const Texts content{"Share your referral code: each friend who signs up gives you 3 free days.",
                        "分享您的推荐码：每位注册的好友为您带来 3 天免费时长。",
                        "分享您的推薦碼：每位註冊的好友為您帶來 3 天免費時長。"};
    std::map<std::string, types::PromotionOverview> out;
    for (const std::string& lang : kLanguages) {
        types::PromotionOverview o;
        o.set_title(pick(title, lang));
        o.set_content(pick(content, lang));
        // Must match the banner's key in assetFiles(); the picture is the same for every language.
        o.set_image("img/promotion/banner.svg");
        out[lang] = o;
    }
    return out;
}

// count applies to each language separately: with 5, every language lists the three notices of the
// table and then two generated ones under the same ids.
std::map<std::string, std::vector<types::Notify>> notifications(int64_t now, int count) {
    struct Def {
        const char* id;
        Texts title;
        Texts content;
        types::InfoType infoType;
        types::Template templ;
        const char* url;
        int totalClick;
        int dailyClick;
        const char* display;
        // Built from now, which is why this table is an ordinary local and not a static one like
        // the zones: a static one would keep the times of the first call.
        int64_t start;
    };
    const std::vector<Def> defs = {
        {"n-welcome",
         {"Welcome to Zent", "欢迎使用 Zent", "歡迎使用 Zent"},
         {"Pick a zone and press start: your connection is protected in seconds.",
          "选择区域并点击开始，几秒内即可保护您的连接。",
          "選擇區域並點擊開始，幾秒內即可保護您的連線。"},
         types::POPUP,
         types::NOTIFY,
         "",
         1,
         0,
         "openapp",
         now - 2 * 3600},
        {"n-voucher",
         {"You are protected", "您已受到保护", "您已受到保護"},
         {"Claim your welcome voucher and save on any plan.",
          "领取新人优惠券，购买任意套餐更优惠。", "領取新人優惠券，購買任意套餐更優惠。"},
         types::POPUP,
         types::GOTO,
         "app:/voucher",
         -1,
         1,
         "connected",
         now - 3600},
        {"n-zones",
         {"New zones in Asia", "亚洲新增区域", "亞洲新增區域"},
         {"Osaka and Seoul are now available.", "现已开放大阪和首尔。", "現已開放大阪和首爾。"},
         types::INBOX,
         types::GOTO,
         "https://zent.example.com/blog/new-zones",
         0,
         0,
         "",
         now - 26 * 3600},
    };
    std::map<std::string, std::vector<types::Notify>> out;
    for (const std::string& lang : kLanguages) {
        for (const Def& def : defs) {
            types::Notify n;
            n.set_id(def.id);
            n.set_title(pick(def.title, lang));
            n.set_content(pick(def.content, lang));
            n.set_info_type(def.infoType);
            n.set_version("1");
            n.set_info_version("1");
            n.set_region("global");
            n.set_template_(def.templ);
            n.set_url(def.url);
            n.set_total_click(def.totalClick);
            n.set_daily_click(def.dailyClick);
            n.set_display(def.display);
            // The message stores 32-bit times, so now plus 30 days has to fit in an int32_t.
            n.set_start_time(int32_t(def.start));
            n.set_end_time(int32_t(def.start + 30 * 24 * 3600));
            out[lang].push_back(std::move(n));
        }
        // Generated notices go to the inbox only and leave the url, click and display fields
        // unset.
        for (int k = int(defs.size()) + 1; k <= count; ++k) {
            char id[16];
            std::snprintf(id, sizeof id, "n-%04d", k);
            types::Notify n;
            n.set_id(id);
            n.set_title("Notice " + std::to_string(k));
            n.set_content("Notice number " + std::to_string(k) + " of the demo's inbox.");
            n.set_info_type(types::INBOX);
            n.set_version("1");
            n.set_info_version("1");
            n.set_region("global");
            n.set_template_(types::NOTIFY);
            // Each one starts a minute before the previous one, so number 4 is 240 seconds old and
            // a higher number means an older notice.
            n.set_start_time(int32_t(now - k * 60));
            n.set_end_time(int32_t(now + 30 * 24 * 3600));
            out[lang].push_back(std::move(n));
        }
    }
    return out;
}

// Describes the machine it runs on, with a fixed app version of 1.0.0, the same version that
// appVersion() reports when no update is offered.
types::AppInfo appInfo() {
    types::AppInfo info;
    types::AppInfo::Dev* dev = info.mutable_dev();
    // A stable id per machine that does not reveal the machine's own id.
    const QByteArray machine = QSysInfo::machineUniqueId() + QSysInfo::machineHostName().toUtf8();
    // The first 24 hex digits, or 96 bits, of the hash are kept. The host name is hashed too, so
    // renaming the machine changes the id.
    dev->set_id(QCryptographicHash::hash("zent-device:" + machine, QCryptographicHash::Sha256)
                    .toHex()
                    .left(24)
                    .toStdString());
    dev->set_arch(QSysInfo::currentCpuArchitecture().toStdString());
    dev->set_name(QSysInfo::machineHostName().toStdString());
    dev->mutable_windows()->set_version(QSysInfo::kernelVersion().toStdString());
    types::AppInfo::App* app = info.mutable_app();
    // Calling the accessor is enough to mark the submessage as present; its fields keep their
    // defaults.
    app->mutable_windows();
    app->mutable_version()->set_main("1.0.0");
    app->mutable_version()->set_view("1.0.0");
    app->mutable_version()->set_port("1.0.0");
    app->mutable_version()->set_core("1.0.0");
    return info;
}

// Both ends are included: 3 to 5 gives dev-0003, dev-0004 and dev-0005, and a first above last
// gives an empty list.
std::vector<types::AppInfo::Dev> otherDevices(int first, int last) {
    std::vector<types::AppInfo::Dev> out;
    for (int n = first; n <= last; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "dev-%04d", n);
        types::AppInfo::Dev dev;
        dev.set_id(id);
        dev.set_name("Device " + std::to_string(n));
        // Even numbers are Android devices and odd ones Windows, so any two neighbours show both
        // kinds.
        if (n % 2 == 0) {
            dev.mutable_android()->set_version("14");
        } else {
            dev.mutable_windows()->set_version("10.0");
        }
        out.push_back(std::move(dev));
    }
    return out;
}

// There is no table here, so count is exact and 0 gives an empty list.
std::vector<types::UserPromotion> vouchers(int64_t now, int count) {
    std::vector<types::UserPromotion> out;
    for (int n = 1; n <= count; ++n) {
        types::UserPromotion v;
        // Ids start at 900001, far from the promotion ids of 101 to 103.
        v.set_id(900000 + n);
        v.set_promotype(types::VOUCHER);
        *v.add_voucher() = price(1 + n % 5, "USD");
        *v.add_voucher() = price(7 * (1 + n % 5), "RMB");
        v.set_start_time(now - 24 * 3600);
        v.set_end_time(now + 30 * 24 * 3600);
        // Every fourth one has been spent on an order.
        v.set_status(n % 4 == 0 ? types::USED : types::AVAILABLE);
        auto& ext = *v.mutable_extends();
        const std::string number = std::to_string(n);
        ext["title_en"] = "Voucher " + number;
        ext["title_zhs"] = "优惠券 " + number;
        ext["title_zht"] = "優惠券 " + number;
        fillExtends(&ext, "content", {"Money off any plan", "任意套餐立减", "任意套餐立減"});
        out.push_back(std::move(v));
    }
    return out;
}

// Gives completed orders, newest first: order n was created n hours before now and paid a minute
// later. The remaining fields vary by the remainder of n, so a long list shows many combinations.
std::vector<types::Order> orders(int64_t now, int count) {
    constexpr types::PayMethod kMethods[] = {types::CARD, types::ALI, types::WECHAT, types::CRYPTO};
    std::vector<types::Order> out;
    for (int n = 1; n <= count; ++n) {
        types::Order order;
        order.set_id(700000 + n);
        // Every fifth one was free; the others bought one to twelve months.
        order.set_product_id(n % 5 == 0 ? 0 : 2);
        order.mutable_price()->set_amount(n % 5 == 0 ? 0 : 9.99);
        order.mutable_price()->set_currency("USD");
        order.set_create_time(now - int64_t(n) * 3600);
        order.set_payment_time(now - int64_t(n) * 3600 + 60);
        order.set_state(types::COMPLETED);
        // The remainder indexes the four methods, so order 1 uses ALI and order 4 wraps round to
        // CARD.
        order.set_pay_method(kMethods[n % 4]);
        auto& ext = *order.mutable_extends();
        ext["orderType"] = n % 7 == 0 ? "4" : "1";
        // Runs from 1 to 12: order 11 gives 12 and order 12 gives 1. The unit goes in as the
        // enum's number in text form.
        ext["usageTime"] = std::to_string(1 + n % 12);
        ext["usageUnit"] = std::to_string(int(types::MONTH));
        ext["freeTime"] = n % 3 == 0 ? "1" : "0";
        out.push_back(std::move(order));
    }
    return out;
}

namespace {
// A demo package is a few bytes naming its file; its hash is their SHA-256.
QByteArray packageContent(const char* file) {
    return QByteArray("zent-package:") + file;
}
// Hashes the very bytes that packageContent() returns, so a client that checks a download against
// the hash gets a match.
std::string packageHash(const char* file) {
    return QCryptographicHash::hash(packageContent(file), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}
// Every file that appVersion() names must be listed here, or its hash would find no entry in
// packages().
constexpr const char* kDesktopPackages[] = {"zent-1.0.0-setup.exe", "zent-1.1.0-setup.exe",
                                            "zent-1.1.0.apk"};
}  // namespace

// The key is the content's hash and not the file name, because the hash is what an AppVersion
// package carries.
std::map<std::string, QByteArray> packages() {
    std::map<std::string, QByteArray> out;
    for (const char* file : kDesktopPackages) {
        out.emplace(packageHash(file), packageContent(file));
    }
    return out;
}

// The flag changes only the Windows entry, from 1.0.0 to 1.1.0 together with its package; the
// other platforms are fixed at 1.1.0.
types::AppVersion appVersion(bool offerUpdate) {
    types::AppVersion v;
    auto package = [](types::AppVersion::Package* p, const char* file) {
        p->set_hash(packageHash(file));
        p->add_download_url(std::string("https://download.zent.example.com/") + file);
    };
    // This choice and the file name below depend on the same flag and have to stay paired, or the
    // version and the package would disagree.
    const char* desktop = offerUpdate ? "1.1.0" : "1.0.0";
    v.mutable_windows()->set_version(desktop);
    // The least version stays at 1.0.0 even with an update on offer, so it never exceeds the
    // version in appInfo().
    v.mutable_windows()->set_least_version("1.0.0");
    package(v.mutable_windows()->mutable_package(),
            offerUpdate ? "zent-1.1.0-setup.exe" : "zent-1.0.0-setup.exe");
    v.mutable_android()->mutable_default_()->set_version("1.1.0");
    v.mutable_android()->mutable_default_()->set_least_version("1.0.0");
    package(v.mutable_android()->mutable_default_()->mutable_package(), "zent-1.1.0.apk");
    // The store variants name an app id and have no package, so only the direct Windows and
    // Android downloads need an entry in packages().
    v.mutable_android()->mutable_google()->set_version("1.1.0");
    v.mutable_android()->mutable_google()->set_app_id("com.example.zent");
    v.mutable_macos()->set_version("1.1.0");
    v.mutable_ios()->mutable_app_store()->set_version("1.1.0");
    v.mutable_ios()->mutable_app_store()->set_app_id("000000000");
    return v;
}

// Takes the enum as a plain int; a kind without a case of its own gets the site's front page.
std::string url(int kind) {
    switch (kind) {
        case api::GetUrl::Request::DOWNLOAD:
            return "https://zent.example.com/download";
        case api::GetUrl::Request::HELP:
            return "https://zent.example.com/help";
        default:
            return "https://zent.example.com/";
    }
}

// Returns drawn SVG files keyed by relative path. Each zone in zoneDefs() needs a flag here, and
// generated zones reuse these, so a new zone in the table calls for a new picture.
std::map<QString, QByteArray> assetFiles() {
    std::map<QString, QByteArray> files;
    auto flag = [&](const char* id, const QByteArray& body) {
        files[QStringLiteral("img/flag/%1.svg").arg(QLatin1String(id))] = svg(60, 40, body);
    };
    flag("jp",
         "<rect width=\"60\" height=\"40\" fill=\"#fff\"/>"
         "<circle cx=\"30\" cy=\"20\" r=\"12\" fill=\"#bc002d\"/>");
    // The crescent is a white disc partly covered by a red one moved 2 to the right, so the order
    // of drawing matters.
    flag("sg", stripes({"#ef3340", "#fff"}, false) +
                   "<circle cx=\"14\" cy=\"10\" r=\"6\" fill=\"#fff\"/>"
                   "<circle cx=\"16\" cy=\"10\" r=\"6\" fill=\"#ef3340\"/>");
    flag("kr",
         "<rect width=\"60\" height=\"40\" fill=\"#fff\"/>"
         "<path d=\"M20 20a10 10 0 0 1 20 0z\" fill=\"#cd2e3a\"/>"
         "<path d=\"M20 20a10 10 0 0 0 20 0z\" fill=\"#0047a0\"/>");
    {
        QByteArray us;
        // Each stripe is 40 / 13, about 3.08, apart but 3.2 high, so neighbours overlap slightly
        // and no gap shows. Even indexes are red, which makes the first and last stripes red.
        for (int i = 0; i < 13; ++i) {
            us += "<rect x=\"0\" y=\"" + QByteArray::number(i * 40.0 / 13, 'f', 2) +
                  "\" width=\"60\" height=\"3.2\" fill=\"" + (i % 2 ? "#fff" : "#b22234") + "\"/>";
        }
        // Drawn after the stripes so that it lies on top; 21.5 is about the height of seven of
        // them.
        us += "<rect width=\"24\" height=\"21.5\" fill=\"#3c3b6e\"/>";
        flag("us", us);
    }
    // White is listed twice to make the middle double width: four bands of 15 give red 15, white
    // 30 and red 15.
    flag("ca", stripes({"#d52b1e", "#fff", "#fff", "#d52b1e"}, true) +
                   "<path d=\"M30 10l3 6 5-2-2 7 3 1-9 4-9-4 3-1-2-7 5 2z\" fill=\"#d52b1e\"/>");
    // Each red line is drawn over a wider white one, which leaves a white edge of 2.5 on both
    // sides. The upright cross comes last and covers the diagonals.
    flag("gb",
         "<rect width=\"60\" height=\"40\" fill=\"#012169\"/>"
         "<path d=\"M0 0L60 40M60 0L0 40\" stroke=\"#fff\" stroke-width=\"8\"/>"
         "<path d=\"M0 0L60 40M60 0L0 40\" stroke=\"#c8102e\" stroke-width=\"3\"/>"
         "<path d=\"M30 0v40M0 20h60\" stroke=\"#fff\" stroke-width=\"12\"/>"
         "<path d=\"M30 0v40M0 20h60\" stroke=\"#c8102e\" stroke-width=\"7\"/>");
    flag("de", stripes({"#000", "#dd0000", "#ffce00"}, false));
    // The path is the one that promotionOverviews() puts in each image field. The text is part of
    // the picture, so it stays English in every language.
    files[QStringLiteral("img/promotion/banner.svg")] =
        svg(640, 200,
            "<defs><linearGradient id=\"g\" x1=\"0\" x2=\"1\"><stop offset=\"0\" "
            "stop-color=\"#4f46e5\"/><stop offset=\"1\" stop-color=\"#06b6d4\"/></linearGradient>"
            "</defs><rect width=\"640\" height=\"200\" rx=\"16\" fill=\"url(#g)\"/>"
            "<text x=\"40\" y=\"110\" font-family=\"sans-serif\" font-size=\"40\" fill=\"#fff\">"
            "Invite friends +3 days</text>");
    return files;
}

}  // namespace devservice::demo
