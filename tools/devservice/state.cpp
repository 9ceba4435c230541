/*
 * Simulates the service behind the client: it keeps accounts, tunnel, nodes, preferences, orders
 * and promotions in one Data object and answers calls from it. Changes that streams must show go
 * through mutate(), which alters Data under mutex_, collects messages in an Outbox and pushes them
 * to the hub once mutex_ is free. orderMutex_ is held across both halves and is taken before
 * mutex_. Things that take time, such as a tunnel start, a payment or a download, run later on the
 * scheduler's thread. Code inside mutate() works on Data directly, because the public methods take
 * the locks themselves.
 */
#include "tools/devservice/state.h"

#include "tools/devservice/demo_data.h"
#include "tools/devservice/scheduler.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <google/protobuf/util/field_mask_util.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace devservice {

using google::protobuf::Message;
using Outbox = std::vector<std::pair<std::string, std::shared_ptr<Message>>>;

namespace {

int64_t nowSecs() {
    return QDateTime::currentSecsSinceEpoch();
}

grpc::Status refused(grpc::StatusCode code, const char* word) {
    return grpc::Status(code, word);
}

// The business refusals the client recognises by these words.
const char* const kNoNetwork = "Internet is not connected";

// Accepts the lower-case form alone, so createUser(), userBind() and updatePassword() can store
// the text unchanged. login() lower-cases what it is given before comparing.
bool isPasswordDigest(const std::string& text) {
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{40}$"));
    return digest.match(QString::fromStdString(text)).hasMatch();
}

bool isEmail(const QString& text) {
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.match(text).hasMatch();
}

// There is no mail server: a mail goes to <data>/mail/outbox.txt, a file only its owner can read.
void appendToOutbox(const QString& dataDir, const QString& mail) {
    // Without a data folder the mail is dropped. A file that cannot be opened is passed over too,
    // so sending mail does not change the answer to the client.
    if (dataDir.isEmpty()) {
        return;
    }
    const QString outbox = QDir(dataDir).filePath(QStringLiteral("mail/outbox.txt"));
    QDir().mkpath(QFileInfo(outbox).absolutePath());
    QFile file(outbox);
    // Made owner-only when it is created, before anything is written.
    if (file.open(QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner)) {
        file.write(mail.toUtf8());
    }
}

// Compares without stopping at the first difference.
bool sameSecret(const QString& a, const QString& b) {
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    // Only a difference in length ends the comparison early; the loop below looks at each
    // character whatever came before.
    if (x.size() != y.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        // Equal characters give 0, and a differing pair leaves a bit set that later pairs cannot
        // clear.
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    }
    return diff == 0;
}

// Builds text rather than a number, so leading zeros stay: "00412345" keeps its eight characters.
QString randomDigits(int count) {
    QString out;
    for (int i = 0; i < count; ++i) {
        out += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    }
    return out;
}

// The argument counts bytes, so the text is twice as long: randomHex(12) gives 24 characters.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw) {
        c = char(QRandomGenerator::system()->bounded(256));
    }
    return QString::fromLatin1(raw.toHex());
}

// Months count 30 days and years 365, regardless of the calendar. An unknown unit gives 0, which
// claimPromotion() reads as "no period of its own" and which adds no time in completeOrder().
int64_t periodSeconds(types::Period unit) {
    switch (unit) {
        case types::DAY:
            return 86400;
        case types::WEEK:
            return 7 * 86400;
        case types::MONTH:
            return 30 * 86400;
        case types::YEAR:
            return 365 * 86400;
        case types::HOUR:
            return 3600;
        case types::MINUTES:
            return 60;
        default:
            return 0;
    }
}

// The product's period key as vouchers name products: "1m", "12mf2m", "1wf2d".
std::string periodKey(const types::Product& product) {
    auto part = [](const types::TimePeriod& p, const char* prefix) -> std::string {
        static const std::map<int, const char*> letters = {{types::HOUR, "h"},
                                                           {types::DAY, "d"},
                                                           {types::WEEK, "w"},
                                                           {types::MONTH, "m"},
                                                           {types::YEAR, "y"}};
        auto letter = letters.find(p.period());
        // A count below one, or a unit without a letter such as MINUTES, contributes nothing. A
        // month without a bonus is therefore just "1m", while 12 months with 2 extra give "12m"
        // and "f2m".
        if (p.num() < 1 || letter == letters.end()) {
            return {};
        }
        return prefix + std::to_string(p.num()) + letter->second;
    };
    return part(product.normal_time_period(), "") + part(product.presenter_time_period(), "f");
}

// 9.99 less 15 percent is 8.4915, which becomes 849.15 cents, is rounded to 849 and comes back as
// 8.49.
double roundCents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// An entry that exists but is empty is returned as it is; the fallback counts only when the key is
// absent.
std::string textOr(const google::protobuf::Map<std::string, std::string>& map,
                   const std::string& key, const std::string& fallback) {
    auto it = map.find(key);
    return it != map.end() ? it->second : fallback;
}

}  // namespace

// What the service knows about one user beyond the User message that the client gets to see. Times
// are in Unix seconds.
struct DevServiceState::Account {
    types::User user;
    QString passwordSha1;  // lower-case hex; empty: none set
    std::vector<types::AppInfo::Dev> devices;
    std::vector<types::UserPromotion> vouchers;
    // Wrong passwords since the last success; login() starts again from 0 when it locks the
    // account.
    int failedLogins = 0;
    int64_t lockedUntil = 0;
    // Empty when no reset is pending. There is one code per account, so a new request replaces the
    // earlier code.
    QString resetCode;
    int64_t resetExpires = 0;
};

// Guarded by mutex_ once the constructor is done. Pointers from current() and find() lead into
// accounts and may be used only while that lock is held.
struct DevServiceState::Data {
    Options options;
    bool networkUp = true;

    std::map<QString, Account> accounts;  // by user id
    QString currentId;                    // "" nobody
    int64_t nextUserId = 20250001;
    std::set<QString> referredDevices;          // devices that have used a referral code
    std::map<QString, QString> lastResetCodes;  // e-mail (lower case) -> code

    api::TunnelStatus tunnel;
    // Identifies the latest tunnel change. A scheduled step carries the value it was made for and
    // does nothing once this has moved on. The first step gets 1, which leaves 0 free to mean "no
    // step" in beginTunnelStep().
    uint64_t tunnelGeneration = 0;

    api::NodeConf nodeConf;
    std::vector<types::Zone> vipZones;
    std::map<std::string, int> delays;
    // Goes up whenever the node configuration is sent anew, even with the same content, and
    // reaches the client as "ns-1", "ns-2" and so on.
    uint64_t snapshot = 1;

    config::Prefs prefs;
    uint64_t assetsVersion = 3;

    types::AppInfo appInfo;
    types::AppVersion appVersion;
    std::map<std::string, QByteArray> packages;  // contents by hash

    std::vector<types::Product> products;
    std::vector<types::PayGather> gathers;
    std::vector<types::Order> orders;
    // Each entry in orders needs its owner here: getOrders(), getOrder() and setOrders() use at(),
    // which throws for an unknown id. Add and remove the two together.
    std::map<int64_t, QString> orderOwners;
    // Order id to voucher id, with entries just for orders that used a voucher. createOrder() uses
    // it to find a voucher tied up in an unpaid order, completeOrder() to mark the voucher as
    // used.
    std::map<int64_t, int32_t> orderVouchers;
    int64_t nextOrderId = 880001;
    std::string payUrl;        // set by a test; empty: the order's own pay page
    std::string checkoutBase;  // the stand-in's checkout page
    std::map<std::string, int64_t> checkoutSecrets;  // payment secret -> order id
    std::set<int64_t> checkoutsOpened;               // orders whose checkout was opened
    std::vector<types::Promotion> promotions;
    // Claims per promotion id, counted over all users and compared with redeem_max.
    std::map<int32_t, int> redeemed;
    int32_t nextVoucherId = 5001;
    std::map<std::string, types::PromotionOverview> overviews;
    std::map<std::string, std::vector<types::Notify>> notifications;  // by language

    // Serves just the noise in getNodeQuality(). Codes and payment secrets come from the system
    // generator instead.
    std::mt19937 rng{std::random_device{}()};

    Account* current() {
        auto it = accounts.find(currentId);
        return it == accounts.end() ? nullptr : &it->second;
    }
    // Tries the text as a user id first, then compares e-mail addresses without regard to case.
    // Null when neither fits.
    Account* find(const QString& idOrEmail) {
        if (auto it = accounts.find(idOrEmail); it != accounts.end()) {
            return &it->second;
        }
        for (auto& [id, account] : accounts) {
            // Accounts without an address are skipped; otherwise an empty search text would match
            // the first of them.
            if (!account.user.email().empty() &&
                QString::fromStdString(account.user.email())
                        .compare(idOrEmail, Qt::CaseInsensitive) == 0) {
                return &account;
            }
        }
        return nullptr;
    }
    const std::string& deviceId() const { return appInfo.dev().id(); }
    bool hasThisDevice(const Account& account) const {
        return std::any_of(account.devices.begin(), account.devices.end(),
                           [&](const types::AppInfo::Dev& d) { return d.id() == deviceId(); });
    }
    QString newUserId() { return QString::number(nextUserId++); }

    // What the user stream carries now.
    void queueUser(Outbox& out) {
        // With nobody signed in an empty User is queued, which is what logout() and deleteUser()
        // publish. The message is a copy, so it can be pushed after mutex_ is released.
        auto user = std::make_shared<types::User>();
        if (Account* account = current()) {
            *user = account->user;
        }
        out.emplace_back(streams::kUser, std::move(user));
    }
    template <class T>
    void queue(Outbox& out, const char* method, const T& message) {
        // Copies the message now, so a change to Data made before the push does not alter what is
        // sent.
        out.emplace_back(method, std::make_shared<T>(message));
    }
};

// Runs fn on the data under mutex_, then pushes what fn queued. orderMutex_ spans both parts:
// without it, two threads could change the data in one order and push in the other, and a
// subscriber would end up with the older value. mutex_ is released before pushing, so reads need
// not wait for the streams. fn must not call a method that takes either lock.
template <class Fn>
auto DevServiceState::mutate(Fn&& fn) {
    std::lock_guard order(orderMutex_);
    Outbox out;
    // A void result cannot be stored in a variable, so that case has its own branch; locking and
    // pushing are the same in both.
    if constexpr (std::is_void_v<decltype(fn(*data_, out))>) {
        {
            std::lock_guard lock(mutex_);
            fn(*data_, out);
        }
        for (const auto& [method, message] : out) {
            hub_->push(method, *message);
        }
    } else {
        auto result = [&] {
            std::lock_guard lock(mutex_);
            return fn(*data_, out);
        }();
        for (const auto& [method, message] : out) {
            hub_->push(method, *message);
        }
        return result;
    }
}

// Answers a copy made under the lock, which the caller can use without holding it.
template <class T>
T DevServiceState::read(T Data::*field) const {
    std::lock_guard lock(mutex_);
    return data_.get()->*field;
}

// Changes the field without telling a stream. Fields that clients watch go through
// replaceStreamed() or mutate() instead.
template <class T>
void DevServiceState::write(T Data::*field, T value) {
    std::lock_guard lock(mutex_);
    data_.get()->*field = std::move(value);
}

// For fields whose own type is the stream's message, such as the preferences and the application
// version.
template <class T>
void DevServiceState::replaceStreamed(T Data::*field, const char* stream, const T& value) {
    mutate([&](Data& d, Outbox& out) {
        d.*field = value;
        d.queue(out, stream, d.*field);
    });
}

// Fills the data without locking, since no other thread can reach the object yet, and creates the
// scheduler last.
DevServiceState::DevServiceState(const Options& options)
    : hub_(std::make_shared<StreamHub>()), data_(std::make_unique<Data>()) {
    Data& d = *data_;
    const int64_t now = nowSecs();
    d.options = options;
    d.nodeConf = demo::nodeConf(options.zones);
    d.vipZones.assign(d.nodeConf.zones().begin(), d.nodeConf.zones().end());
    d.delays = demo::nodeDelays(d.nodeConf);
    d.products = demo::products(now, options.products);
    d.gathers = demo::payGathers();
    d.promotions = demo::promotions(now);
    d.overviews = demo::promotionOverviews();
    d.notifications = demo::notifications(now, options.notifications);
    d.appInfo = demo::appInfo();
    d.appVersion = demo::appVersion(options.offerUpdate);
    d.packages = demo::packages();
    d.prefs.mutable_user()->set_routing_rule(config::AUTO);
    d.prefs.mutable_user()->mutable_zone_selected()->set_value("");

    // A device account without a password: the guest of a first start.
    Account guest;
    // INITED marks an account that has no password yet, which userBind() requires. COMBO_A is the
    // level that completeOrder() raises to COMBO_B on the first purchase.
    guest.user.set_user_id(d.newUserId().toStdString());
    guest.user.set_user_name("guest");
    guest.user.set_state(types::INITED);
    guest.user.set_product_level(types::COMBO_A);
    guest.user.set_utime(now);
    guest.user.set_max_online_devices(1);
    // A running plan of 30 days from now. With paidWithoutPassword the state stays INITED, so a
    // paying guest can still go through userBind().
    if (options.paidUser) {
        guest.user.set_state(options.paidWithoutPassword ? types::INITED : types::ENABLE);
        guest.user.set_product_level(types::COMBO_B);
        guest.user.set_vip_type(types::VIP);
        guest.user.set_begin_time(now);
        guest.user.set_expire_time(now + 30 * 24 * 3600);
    }
    guest.devices.push_back(d.appInfo.dev());
    for (auto& other : demo::otherDevices(2, options.devices)) {
        guest.devices.push_back(std::move(other));
    }
    guest.vouchers = demo::vouchers(now, options.vouchers);
    // Taken now because the orders below are filed under it and guest is moved into the map
    // afterwards.
    d.currentId = QString::fromStdString(guest.user.user_id());
    for (types::Order& order : demo::orders(now, options.orders)) {
        d.orderOwners[order.id()] = d.currentId;
        d.orders.push_back(std::move(order));
    }
    d.accounts.emplace(d.currentId, std::move(guest));

    scheduler_ = std::make_unique<Scheduler>();
}

DevServiceState::~DevServiceState() {
    // No step runs against a half-destroyed state; a step under way may still schedule the next
    // one, so the scheduler stands (refusing it) until its thread has ended.
    scheduler_->stop();
    scheduler_.reset();
}

Timing DevServiceState::timing() const {
    std::lock_guard lock(mutex_);
    return data_->options.timing;
}

void DevServiceState::setTiming(const Timing& timing) {
    std::lock_guard lock(mutex_);
    data_->options.timing = timing;
}

grpc::Status DevServiceState::openStream(const std::shared_ptr<StreamHub::Stream>& stream,
                                         const Message& request, bool quiet) {
    // Held to the end, so no change can be pushed between taking the first message and registering
    // the stream. Otherwise the client could miss that change, or get it before the older
    // snapshot.
    std::lock_guard order(orderMutex_);
    std::shared_ptr<Message> first;
    int downloadStepMs = 0;
    std::string downloadHash;
    {
        std::lock_guard lock(mutex_);
        Data& d = *data_;
        const std::string& method = stream->method();
        // The stream's method decides the request's type, which is what makes the cast valid. The
        // hash must be that of the Windows or Android package on offer; another one is refused
        // before the stream is added to the hub.
        if (method == streams::kDownload) {
            const auto& package = static_cast<const types::AppVersion::Package&>(request);
            const std::set<std::string> known = {
                d.appVersion.windows().package().hash(),
                d.appVersion.android().default_().package().hash()};
            if (package.hash().empty() || !known.count(package.hash())) {
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "package_not_found");
            }
            downloadStepMs = d.options.timing.downloadStepMs;
            downloadHash = package.hash();
            auto progress = std::make_shared<api::DownloadApp::Response>();
            progress->set_percentage(0);
            first = progress;
        } else if (method == streams::kTunnelStatus) {
            first = std::make_shared<api::TunnelStatus>(d.tunnel);
        } else if (method == streams::kNodeConf) {
            first = std::make_shared<api::NodeConf>(d.nodeConf);
        } else if (method == streams::kAssetsVersion) {
            auto version = std::make_shared<api::WatchAssetsVersion::Response>();
            version->set_version(d.assetsVersion);
            first = version;
        } else if (method == streams::kPrefs) {
            first = std::make_shared<config::Prefs>(d.prefs);
        } else if (method == streams::kAppVersion) {
            first = std::make_shared<types::AppVersion>(d.appVersion);
        } else if (method == streams::kUser) {
            Outbox out;
            d.queueUser(out);
            first = out.front().second;
        }
    }
    // The check comes after the add, so a cancellation from before the add is noticed as well and
    // the stream taken out again.
    hub_->add(stream);
    if (!stream->isOpen()) {
        // Cancelled while it was held: gRPC is already done with it.
        hub_->remove(stream->id());
        return grpc::Status::OK;
    }
    // The stream is registered at this point and will get later pushes. A quiet download gets no
    // progress steps, since they are scheduled further down.
    if (quiet || !first) {
        return grpc::Status::OK;
    }
    stream->send(*first);
    if (stream->method() == streams::kDownload) {
        // 0 percent has just been sent, so the steps go on from 10.
        scheduleDownload(stream->id(), downloadStepMs, 10, downloadHash);
    }
    return grpc::Status::OK;
}

// Sends a message without changing the data. The lock places it between the pushes of other
// changes, not among them.
void DevServiceState::publish(const std::string& method, const Message& message) {
    std::lock_guard order(orderMutex_);
    hub_->push(method, message);
}

void DevServiceState::scheduleDownload(uint64_t streamId, int stepMs, int percentage,
                                       std::string hash) {
    // Each step sends its percentage and schedules the next, 10 higher: from 10 to 100 that is ten
    // steps, so a stepMs of 200 takes two seconds. The stream is known by its id alone, so a
    // waiting step does not keep it alive.
    scheduler_->after(stepMs, [this, streamId, stepMs, percentage, hash] {
        if (percentage >= 100) {
            keepPackage(hash);  // in place before the client learns the download has ended
        }
        // Taken after keepPackage(), so that writing the file does not hold up other streams.
        std::lock_guard order(orderMutex_);
        api::DownloadApp::Response progress;
        progress.set_percentage(uint32_t(percentage));
        hub_->pushTo(streamId, progress);
        if (percentage >= 100) {
            hub_->finishOne(streamId, grpc::Status::OK);
        } else {
            scheduleDownload(streamId, stepMs, percentage + 10, hash);
        }
    });
}

void DevServiceState::keepPackage(const std::string& hash) {
    QString target;
    QByteArray content;
    {
        std::lock_guard lock(mutex_);
        const Data& d = *data_;
        const auto known = d.packages.find(hash);
        // The hash becomes part of a file name. Accepting only 64 lower-case hex digits keeps
        // separators and ".." out of the path.
        static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
        if (!d.options.keepPackages || d.options.dataDir.isEmpty() || known == d.packages.end() ||
            !form.match(QString::fromStdString(hash)).hasMatch()) {
            return;
        }
        target = QDir(d.options.dataDir)
                     .filePath(QStringLiteral("update/%1.deb").arg(QString::fromStdString(hash)));
        // Copied under the lock and written after it, so a slow disk does not block other calls.
        content = known->second;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile save(target);
    // After a short write commit() is not called; QSaveFile then discards the temporary file and
    // an earlier package stays in place.
    if (save.open(QIODevice::WriteOnly) && save.write(content) == content.size()) {
        save.commit();
    }
}

// Takes the hash as given and replaces earlier content under it. offerPackage() is the caller that
// computes it.
void DevServiceState::setPackageContent(const std::string& hash, const QByteArray& content) {
    std::lock_guard lock(mutex_);
    data_->packages[hash] = content;
}

// ---- network

bool DevServiceState::networkUp() const {
    return read(&Data::networkUp);
}

// Affects later calls alone: login(), resetPassword(), startTunnel() and the two app-init checks
// look at it. A tunnel that is already running stays up and can still be stopped.
void DevServiceState::setNetworkUp(bool up) {
    write(&Data::networkUp, up);
}

grpc::Status DevServiceState::checkAppInit() const {
    std::lock_guard lock(mutex_);
    return data_->networkUp ? grpc::Status::OK
                            : refused(grpc::StatusCode::FAILED_PRECONDITION, kNoNetwork);
}

grpc::Status DevServiceState::waitAppInit() const {
    // Status 9 (FAILED_PRECONDITION) is how the client learns that there is no network.
    return checkAppInit();
}

// ---- accounts

types::User DevServiceState::currentUser() const {
    std::lock_guard lock(mutex_);
    Account* account = data_->current();
    return account ? account->user : types::User();
}

std::optional<types::User> DevServiceState::account(const QString& idOrEmail) const {
    std::lock_guard lock(mutex_);
    Account* account = data_->find(idOrEmail);
    return account ? std::optional(account->user) : std::nullopt;
}

// Neither signs the user in nor tells a stream. For an id that exists, user, password and devices
// are replaced, while vouchers, the login lock and a pending reset code stay.
QString DevServiceState::addAccount(types::User user, const QString& passwordSha1,
                                    std::vector<types::AppInfo::Dev> devices) {
    std::lock_guard lock(mutex_);
    Data& d = *data_;
    if (user.user_id().empty()) {
        user.set_user_id(d.newUserId().toStdString());
    }
    const QString id = QString::fromStdString(user.user_id());
    Account& account = d.accounts[id];
    account.user = std::move(user);
    // Lower-cased because login() compares lower-case digests. An empty one means no password, and
    // login() then refuses the account.
    account.passwordSha1 = passwordSha1.toLower();
    account.devices = std::move(devices);
    return id;
}

// An unknown id is ignored. The user stream hears of the change only if the account is the one
// signed in.
void DevServiceState::updateAccount(const types::User& user) {
    mutate([&](Data& d, Outbox& out) {
        auto it = d.accounts.find(QString::fromStdString(user.user_id()));
        if (it == d.accounts.end()) {
            return;
        }
        it->second.user = user;
        if (it->first == d.currentId) {
            d.queueUser(out);
        }
    });
}

void DevServiceState::setCurrentUser(const QString& userId) {
    mutate([&](Data& d, Outbox& out) {
        // An unknown id signs everybody out instead of leaving the earlier user in place.
        d.currentId = d.accounts.count(userId) ? userId : QString();
        d.queueUser(out);
    });
}

std::vector<types::AppInfo::Dev> DevServiceState::devices(const QString& userId) const {
    std::lock_guard lock(mutex_);
    auto it = data_->accounts.find(userId);
    return it == data_->accounts.end() ? std::vector<types::AppInfo::Dev>() : it->second.devices;
}

// Answers the last code made for the address even after it was used, because updatePassword()
// clears only the account's copy.
QString DevServiceState::lastResetCode(const QString& email) const {
    std::lock_guard lock(mutex_);
    auto it = data_->lastResetCodes.find(email.toLower());
    return it == data_->lastResetCodes.end() ? QString() : it->second;
}

grpc::Status DevServiceState::getUser(const api::GetUser::Request&) {
    // The answer is the user on the user stream.
    return mutate([](Data& d, Outbox& out) {
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

// The name may be a user id or an e-mail address. The account's state and lock are checked before
// the password, so the right password does not help while the lock lasts. The signed-in user
// changes only when each check has passed.
grpc::Status DevServiceState::login(const api::Login::Request& request) {
    return mutate([&](Data& d, Outbox& out) {
        if (!d.networkUp) {
            return refused(grpc::StatusCode::UNAVAILABLE, kNoNetwork);
        }
        Account* account = d.find(QString::fromStdString(request.name()));
        if (!account) {
            return refused(grpc::StatusCode::NOT_FOUND, "user_not_found");
        }
        if (account->user.state() == types::DELETED) {
            return refused(grpc::StatusCode::FAILED_PRECONDITION, "user_deleted");
        }
        if (account->user.state() == types::DISABLE) {
            return refused(grpc::StatusCode::PERMISSION_DENIED, "user_disabled");
        }
        const int64_t now = nowSecs();
        if (account->lockedUntil > now) {
            return refused(grpc::StatusCode::RESOURCE_EXHAUSTED, "login_password_max_try");
        }
        // An account without a password is refused explicitly: sameSecret() would find its empty
        // digest equal to an empty password.
        if (account->passwordSha1.isEmpty() ||
            !sameSecret(account->passwordSha1,
                        QString::fromStdString(request.password()).toLower())) {
            // The fifth wrong password in a row locks the account for 300 seconds and is itself
            // answered as "max try". The counter restarts at 0, so five new tries follow the lock.
            if (++account->failedLogins >= 5) {
                account->failedLogins = 0;
                account->lockedUntil = now + 300;
                return refused(grpc::StatusCode::RESOURCE_EXHAUSTED, "login_password_max_try");
            }
            return refused(grpc::StatusCode::UNAUTHENTICATED, "password_incorrect");
        }
        account->failedLogins = 0;
        // A device that is already bound needs no free place. A limit of 0 means no limit; with a
        // limit of 3 and three other devices bound, the login is refused although the password was
        // right.
        if (!d.hasThisDevice(*account)) {
            const int max = account->user.max_online_devices();
            if (max > 0 && int(account->devices.size()) >= max) {
                return refused(grpc::StatusCode::RESOURCE_EXHAUSTED, "user_device_binding_max_num");
            }
            account->devices.push_back(d.appInfo.dev());
        }
        d.currentId = QString::fromStdString(account->user.user_id());
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

grpc::Status DevServiceState::logout() {
    return mutate([](Data& d, Outbox& out) {
        // The device stays in the account's list, so signing in again from it needs no free place.
        d.currentId.clear();
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

// Checks the whole request before anything is created, then signs the new user in at once. The
// e-mail address is optional; without one the user can log in by id alone.
grpc::Status DevServiceState::createUser(const api::CreateUser::Request& request) {
    return mutate([&](Data& d, Outbox& out) {
        const QString email = QString::fromStdString(request.email()).trimmed();
        if (!isPasswordDigest(request.password())) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_password");
        }
        if (!request.refer_code().empty()) {
            // Channel codes are "C" and a channel name; this service knows no channel.
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_channel_name");
        }
        if (!email.isEmpty()) {
            if (!isEmail(email)) {
                return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_email");
            }
            // Also finds deleted accounts, which keep their address, so that address cannot be
            // registered again.
            if (d.find(email)) {
                return refused(grpc::StatusCode::ALREADY_EXISTS, "already_registered");
            }
        }
        Account account;
        account.user.set_user_id(d.newUserId().toStdString());
        account.user.set_email(email.toStdString());
        account.user.set_state(types::ENABLE);
        account.user.set_product_level(types::COMBO_A);
        account.user.set_utime(nowSecs());
        account.user.set_max_online_devices(3);
        account.passwordSha1 = QString::fromStdString(request.password());
        account.devices.push_back(d.appInfo.dev());
        // The id is copied out before the account is moved into the map, where it serves as the
        // key.
        d.currentId = QString::fromStdString(account.user.user_id());
        d.accounts.emplace(d.currentId, std::move(account));
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

// Turns the signed-in guest into a full account in place: id, devices, orders, vouchers and a
// running plan all stay. The request must name that same guest, and an account that is no longer
// INITED is refused.
grpc::Status DevServiceState::userBind(const api::UserBind::Request& request) {
    return mutate([&](Data& d, Outbox& out) {
        Account* guest = d.current();
        if (!guest || guest->user.user_id() != request.user_id() ||
            guest->user.state() != types::INITED) {
            return refused(grpc::StatusCode::NOT_FOUND, "user_not_found");
        }
        if (!isPasswordDigest(request.password())) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_password");
        }
        const QString email = QString::fromStdString(request.email()).trimmed();
        if (!email.isEmpty()) {
            if (!isEmail(email)) {
                return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_email");
            }
            Account* owner = d.find(email);
            // Finding the guest itself is fine: the address then already belongs to this account.
            if (owner && owner != guest) {
                return refused(grpc::StatusCode::ALREADY_EXISTS, "already_registered");
            }
        }
        const QString referrer = QString::fromStdString(request.refer_code()).trimmed();
        const QString device = QString::fromStdString(d.deviceId());
        if (!referrer.isEmpty()) {
            if (d.referredDevices.count(device)) {
                return refused(grpc::StatusCode::ALREADY_EXISTS, "already_redeemed");
            }
            // A referral code is another user's id; one's own id is refused.
            if (referrer == d.currentId || !d.accounts.count(referrer)) {
                return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_ref_userId");
            }
            // Recorded after the last check that can refuse, so a failed attempt does not use up
            // the device's single referral. It is kept per device, so a second account on the same
            // device gets none.
            d.referredDevices.insert(device);
        }
        guest->passwordSha1 = QString::fromStdString(request.password());
        guest->user.set_email(email.toStdString());
        guest->user.set_emailverified(false);
        guest->user.set_state(types::ENABLE);
        guest->user.set_utime(nowSecs());
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

// The checks and the change run in mutate(), which copies out what the mail needs. Writing the
// file and scheduling follow once the locks are free, since scheduleEmailVerified() takes mutex_
// through timing().
grpc::Status DevServiceState::createVerifylink(const api::CreateVerifylink::Request& request) {
    QString userId;
    QString dataDir;
    QString email = QString::fromStdString(request.email()).trimmed();
    grpc::Status status = mutate([&](Data& d, Outbox& out) {
        Account* account = d.current();
        if (!account) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "user_not_found");
        }
        if (!isEmail(email)) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_email");
        }
        Account* owner = d.find(email);
        if (owner && owner != account) {
            return refused(grpc::StatusCode::ALREADY_EXISTS, "already_registered");
        }
        // A new address replaces the old one and counts as unverified at once. For an unchanged
        // address just the mail is sent again, and nothing is streamed.
        if (account->user.email() != email.toStdString()) {
            account->user.set_email(email.toStdString());
            account->user.set_emailverified(false);
            d.queueUser(out);
        }
        userId = d.currentId;
        dataDir = d.options.dataDir;
        return grpc::Status::OK;
    });
    if (status.ok()) {
        appendToOutbox(dataDir, QStringLiteral("To: %1\nSubject: Zent e-mail verification\n\n"
                                               "Follow this link to verify your address: "
                                               "https://zent.example/verify?user=%2\n(The "
                                               "stand-in service follows it itself in a moment.)"
                                               "\n\n")
                                    .arg(email, userId));
        scheduleEmailVerified(userId, email);
    }
    return status;
}

void DevServiceState::scheduleEmailVerified(const QString& userId, const QString& email) {
    scheduler_->after(timing().emailVerifyMs, [this, userId, email] {
        // The user followed the link in the mail.
        mutate([&](Data& d, Outbox& out) {
            auto it = d.accounts.find(userId);
            if (it == d.accounts.end() || it->second.user.email() != email.toStdString()) {
                return;
            }
            it->second.user.set_emailverified(true);
            if (userId == d.currentId) {
                d.queueUser(out);
            }
        });
    });
}

// Needs no signed-in user. The mail is composed under the lock, where the code is known, and
// written to the outbox after it.
grpc::Status DevServiceState::resetPassword(const api::ResetPassword::Request& request) {
    QString mail;
    QString dataDir;
    grpc::Status status = mutate([&](Data& d, Outbox&) {
        if (!d.networkUp) {
            return refused(grpc::StatusCode::UNAVAILABLE, kNoNetwork);
        }
        const QString email = QString::fromStdString(request.email()).trimmed();
        if (!isEmail(email)) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_email");
        }
        Account* account = d.find(email);
        // find() matches user ids too, so the account must also have an address of its own.
        if (!account || account->user.email().empty()) {
            return refused(grpc::StatusCode::NOT_FOUND, "user_not_found");
        }
        if (account->user.state() == types::DELETED) {
            return refused(grpc::StatusCode::FAILED_PRECONDITION, "user_deleted");
        }
        if (account->user.state() == types::DISABLE) {
            return refused(grpc::StatusCode::PERMISSION_DENIED, "user_disabled");
        }
        // Eight digits, valid for 1800 seconds. A second request overwrites both values, so the
        // code from the earlier mail stops working.
        account->resetCode = randomDigits(8);
        account->resetExpires = nowSecs() + 30 * 60;
        d.lastResetCodes[email.toLower()] = account->resetCode;
        dataDir = d.options.dataDir;
        mail = QStringLiteral(
                   "To: %1\nSubject: Zent password reset\n\nYour reset ID is %2. It is "
                   "valid for 30 minutes.\n\n")
                   .arg(email, account->resetCode);
        return grpc::Status::OK;
    });
    if (status.ok()) {
        appendToOutbox(dataDir, mail);
    }
    return status;
}

// Offers two ways: with a reset id, the code itself picks the account and nobody needs to be
// signed in; without one, the signed-in user must give the old password.
grpc::Status DevServiceState::updatePassword(const api::UpdatePassword::Request& request) {
    return mutate([&](Data& d, Outbox& out) {
        if (!isPasswordDigest(request.new_password())) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_password");
        }
        const QString newPassword = QString::fromStdString(request.new_password());
        if (!request.reset_id().empty()) {
            const QString code = QString::fromStdString(request.reset_id()).trimmed();
            const int64_t now = nowSecs();
            for (auto& [id, account] : d.accounts) {
                // Accounts with no pending code are passed over, as are expired codes, so neither
                // an empty stored code nor a late one can match.
                if (!account.resetCode.isEmpty() && account.resetExpires > now &&
                    sameSecret(account.resetCode, code)) {
                    account.passwordSha1 = newPassword;
                    // Clearing the code makes it good for one use. Counter and lock go too, so a
                    // user locked out by wrong passwords can log in right away.
                    account.resetCode.clear();
                    account.failedLogins = 0;
                    account.lockedUntil = 0;
                    if (account.user.state() == types::INITED) {
                        account.user.set_state(types::ENABLE);
                    }
                    // The user stream shows the signed-in account, so a reset for another account
                    // sends nothing. A reset does not sign anybody in.
                    if (id == d.currentId) {
                        d.queueUser(out);
                    }
                    return grpc::Status::OK;
                }
            }
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_reset_id");
        }
        Account* account = d.current();
        if (!account) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "user_not_found");
        }
        // Without an old password only an account that has none may set one.
        const QString oldPassword = QString::fromStdString(request.old_password()).toLower();
        const bool allowed = account->passwordSha1.isEmpty()
                                 ? oldPassword.isEmpty()
                                 : sameSecret(account->passwordSha1, oldPassword);
        if (!allowed) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "password_incorrect");
        }
        account->passwordSha1 = newPassword;
        // Also turns a guest that sets its first password into an ENABLE account; userBind() no
        // longer accepts it afterwards.
        account->user.set_state(types::ENABLE);
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

grpc::Status DevServiceState::deleteUser() {
    return mutate([](Data& d, Outbox& out) {
        Account* account = d.current();
        if (!account) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "user_not_found");
        }
        // The entry stays in the map, so login() and resetPassword() can answer "user_deleted" and
        // its orders still have an owner.
        account->user.set_state(types::DELETED);
        account->devices.clear();
        account->passwordSha1.clear();
        d.currentId.clear();
        d.queueUser(out);
        return grpc::Status::OK;
    });
}

// With nobody signed in this is an empty list, not an error.
grpc::Status DevServiceState::getUserDevices(api::GetUserDevices::Response* out) const {
    std::lock_guard lock(mutex_);
    if (Account* account = data_->current()) {
        for (const auto& dev : account->devices) {
            *out->add_devs() = dev;
        }
    }
    return grpc::Status::OK;
}

grpc::Status DevServiceState::unbindDevice(const api::UnbindDevice::Request& request) {
    return mutate([&](Data& d, Outbox&) {
        Account* account = d.current();
        if (!account) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "user_not_found");
        }
        // The device in use cannot be removed. Removing another one frees a place under
        // max_online_devices for a later login().
        if (request.dev_id() == d.deviceId()) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "current_device");
        }
        auto it = std::find_if(account->devices.begin(), account->devices.end(),
                               [&](const auto& dev) { return dev.id() == request.dev_id(); });
        if (it == account->devices.end()) {
            return refused(grpc::StatusCode::NOT_FOUND, "device_not_found");
        }
        account->devices.erase(it);
        return grpc::Status::OK;
    });
}

// ---- the tunnel

api::TunnelStatus DevServiceState::tunnelStatus() const {
    return read(&Data::tunnel);
}

void DevServiceState::setTunnelStatus(const api::TunnelStatus& status) {
    mutate([&](Data& d, Outbox& out) {
        ++d.tunnelGeneration;  // a step still pending no longer applies
        d.tunnel = status;
        d.queue(out, streams::kTunnelStatus, d.tunnel);
    });
}

grpc::Status DevServiceState::startTunnel() {
    return beginTunnelStep(api::STARTING, api::RUNNING);
}

grpc::Status DevServiceState::stopTunnel() {
    return beginTunnelStep(api::STOPPING, api::STOPPED);
}

// Puts the tunnel into STARTING or STOPPING unless it is there or past it already; the step that
// settles it follows after the state's delay.
grpc::Status DevServiceState::beginTunnelStep(api::State passing, api::State settled) {
    // Every start and stop goes through here; the two differ in the network check, the reset of
    // the status and the delay.
    const bool starting = passing == api::STARTING;
    uint64_t generation = 0;
    int delayMs = 0;
    grpc::Status status = mutate([&](Data& d, Outbox& out) {
        if (starting && !d.networkUp) {
            return refused(grpc::StatusCode::UNAVAILABLE, kNoNetwork);
        }
        // A repeated call is answered with OK but changes and streams nothing. A start during
        // STOPPING, or a stop during STARTING, does go through and overtakes the step still
        // waiting.
        if (d.tunnel.state() == passing || d.tunnel.state() == settled) {
            return grpc::Status::OK;
        }
        // A start begins with a blank status, so the node and the reason of the last run do not
        // show. A stop keeps them until it has settled.
        if (starting) {
            d.tunnel = api::TunnelStatus();
        }
        d.tunnel.set_state(passing);
        d.queue(out, streams::kTunnelStatus, d.tunnel);
        // With a start as generation 1 and a stop right after it as 2, the start's step later
        // finds 1 != 2 and does nothing, so the tunnel ends up stopped.
        generation = ++d.tunnelGeneration;
        delayMs = starting ? d.options.timing.tunnelStartMs : d.options.timing.tunnelStopMs;
        return grpc::Status::OK;
    });
    // Still 0 when the call was refused or there was nothing to do, and then no step follows.
    if (generation) {
        scheduleTunnelStep(generation, delayMs);
    }
    return status;
}

void DevServiceState::scheduleTunnelStep(uint64_t generation, int delayMs) {
    scheduler_->after(delayMs, [this, generation] {
        mutate([&](Data& d, Outbox& out) {
            if (generation != d.tunnelGeneration) {
                return;
            }
            // The state reached by now decides what the step settles, so one function serves both
            // directions.
            if (d.tunnel.state() == api::STOPPING) {
                d.tunnel = api::TunnelStatus();
            } else if (d.tunnel.state() == api::STARTING) {
                // The fastest node of the chosen zone (any zone for automatic selection) that
                // the user's type may use.
                const std::string zone = d.prefs.user().zone_selected().value();
                Account* account = d.current();
                const bool svip = account && account->user.vip_type() == types::SVIP;
                const types::Node* best = nullptr;
                for (const types::Node& node : d.nodeConf.nodes()) {
                    // An empty zone means automatic selection and lets all zones through. SVIP
                    // nodes are kept for SVIP users in both cases.
                    if ((!zone.empty() && node.zone() != zone) ||
                        (node.node_type() == types::SVIP && !svip)) {
                        continue;
                    }
                    // The strict comparison keeps the first of equal nodes: with delays of 40, 25
                    // and 25 the second one wins. A node without a recorded delay counts as 0.
                    if (!best || d.delays[node.id()] < d.delays[best->id()]) {
                        best = &node;
                    }
                }
                d.tunnel.set_state(api::RUNNING);
                if (best) {
                    d.tunnel.mutable_node_active()->set_value(best->id());
                    d.tunnel.set_select_reason(api::None);
                } else {
                    // The tunnel reaches RUNNING even when no node fits; the missing node and the
                    // reason Network tell the client why.
                    d.tunnel.clear_node_active();
                    d.tunnel.set_select_reason(api::Network);
                }
            } else {
                return;
            }
            d.queue(out, streams::kTunnelStatus, d.tunnel);
        });
    });
}

// ---- zones and nodes

api::NodeConf DevServiceState::nodeConf() const {
    return read(&Data::nodeConf);
}

// Replaces just the configuration. VIP zones and node delays are kept separately and need
// setVipZones() and setNodeDelay().
void DevServiceState::setNodeConf(const api::NodeConf& conf) {
    mutate([&](Data& d, Outbox& out) {
        d.nodeConf = conf;
        ++d.snapshot;
        d.queue(out, streams::kNodeConf, d.nodeConf);
    });
}

std::vector<types::Zone> DevServiceState::vipZones() const {
    return read(&Data::vipZones);
}

// VIP zones have no stream; a client sees the change with its next getVipZones().
void DevServiceState::setVipZones(std::vector<types::Zone> zones) {
    write(&Data::vipZones, std::move(zones));
}

void DevServiceState::setNodeDelay(const QString& nodeId, int delayMs) {
    std::lock_guard lock(mutex_);
    data_->delays[nodeId.toStdString()] = delayMs;
}

grpc::Status DevServiceState::getVipZones(api::GetVipZones::Response* out) const {
    std::lock_guard lock(mutex_);
    for (const types::Zone& zone : data_->vipZones) {
        *out->add_zones() = zone;
    }
    return grpc::Status::OK;
}

grpc::Status DevServiceState::refreshNode(const api::RefreshNode::Request&) {
    // A fresh copy of the configuration arrives, as if fetched again.
    return mutate([](Data& d, Outbox& out) {
        ++d.snapshot;
        d.queue(out, streams::kNodeConf, d.nodeConf);
        return grpc::Status::OK;
    });
}

grpc::Status DevServiceState::getNodeQuality(const api::GetNodeQuality::Request& request,
                                             api::NodeQuality* out) const {
    std::lock_guard lock(mutex_);
    Data& d = *data_;
    auto it = d.delays.find(request.id());
    if (it == d.delays.end()) {
        return refused(grpc::StatusCode::NOT_FOUND, "node_not_found");
    }
    // A measurement varies around the node's typical delay.
    const int spread = std::max(1, it->second / 10);
    // The spread is a tenth of the delay but at least 1: a delay of 80 gives 72 to 88, and a delay
    // of 5 gives 4 to 6. The result is raised to at least 1 before the cast, as a negative value
    // would turn into a huge unsigned one.
    std::uniform_int_distribution<int> jitter(-spread, spread);
    std::uniform_real_distribution<double> load(0.05, 0.85);
    out->set_delay(uint32_t(std::max(1, it->second + jitter(d.rng))));
    out->set_load(load(d.rng));
    return grpc::Status::OK;
}

// ---- preferences and assets

config::Prefs DevServiceState::prefs() const {
    return read(&Data::prefs);
}

void DevServiceState::setPrefs(const config::Prefs& prefs) {
    replaceStreamed(&Data::prefs, streams::kPrefs, prefs);
}

grpc::Status DevServiceState::getPrefs(config::Prefs* out) const {
    std::lock_guard lock(mutex_);
    *out = data_->prefs;
    return grpc::Status::OK;
}

grpc::Status DevServiceState::applyPrefs(const api::SetPrefs::Request& request) {
    using google::protobuf::util::FieldMaskUtil;
    // The mask is checked as a whole before anything is written, so one unknown path refuses the
    // request and leaves the preferences untouched.
    if (!FieldMaskUtil::IsValidFieldMask<config::Prefs>(request.update_mask())) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "invalid update_mask");
    }
    return mutate([&](Data& d, Outbox& out) {
        // Only the named fields are written; a named message or list is replaced whole.
        FieldMaskUtil::MergeOptions options;
        options.set_replace_message_fields(true);
        options.set_replace_repeated_fields(true);
        // With the mask "user.routing_rule" the rule changes and the selected zone stays, whatever
        // else request.prefs() contains.
        FieldMaskUtil::MergeMessageTo(request.prefs(), request.update_mask(), options, &d.prefs);
        d.queue(out, streams::kPrefs, d.prefs);
        return grpc::Status::OK;
    });
}

uint64_t DevServiceState::assetsVersion() const {
    return read(&Data::assetsVersion);
}

// The stream carries a message of its own rather than the plain number, so replaceStreamed() does
// not fit here.
void DevServiceState::setAssetsVersion(uint64_t version) {
    mutate([&](Data& d, Outbox& out) {
        d.assetsVersion = version;
        api::WatchAssetsVersion::Response item;
        item.set_version(version);
        d.queue(out, streams::kAssetsVersion, item);
    });
}

grpc::Status DevServiceState::getAssetsFile(const api::GetAssetsFile::Request& request,
                                            api::GetAssetsFile::Response* out) const {
    QString dataDir;
    uint64_t version = 0;
    {
        // Both values are copied in one go and the lock is released before the file work starts.
        std::lock_guard lock(mutex_);
        dataDir = data_->options.dataDir;
        version = data_->assetsVersion;
    }
    // The path comes from outside: it is only looked up among the bundle's files, never joined
    // onto a folder as given. The client joins its parts with the platform's separator.
    QString path = QString::fromStdString(request.path());
    // A Windows client's "img\flag.png" thus matches the key "img/flag.png".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const auto files = demo::assetFiles();
    auto file = files.find(path);
    // Without a data folder there is nowhere to unpack the file, so that too counts as not found.
    if (dataDir.isEmpty() || file == files.end()) {
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "asset_not_found");
    }
    // The bundle of the current version, unpacked on demand below the data folder.
    const QString local =
        QDir(dataDir).filePath(QStringLiteral("assets/bundle/%1/%2").arg(version).arg(path));
    QFile existing(local);
    // Written when missing or of another size, so repeated requests reuse the file. The version is
    // part of the path: after setAssetsVersion(4) files go to a new folder and those handed out
    // for version 3 stay.
    if (!existing.exists() || existing.size() != file->second.size()) {
        QDir().mkpath(QFileInfo(local).absolutePath());
        QSaveFile save(local);
        // QSaveFile puts the file in place complete, so a client that already has the path does
        // not read half of it.
        if (!save.open(QIODevice::WriteOnly) || save.write(file->second) < 0 || !save.commit()) {
            return grpc::Status(grpc::StatusCode::INTERNAL, "cannot prepare the asset");
        }
    }
    out->set_path(QDir::toNativeSeparators(QFileInfo(local).absoluteFilePath()).toStdString());
    return grpc::Status::OK;
}

// ---- application

types::AppInfo DevServiceState::appInfo() const {
    return read(&Data::appInfo);
}

void DevServiceState::setAppInfo(const types::AppInfo& info) {
    write(&Data::appInfo, info);
}

types::AppVersion DevServiceState::appVersion() const {
    return read(&Data::appVersion);
}

void DevServiceState::setAppVersion(const types::AppVersion& version) {
    replaceStreamed(&Data::appVersion, streams::kAppVersion, version);
}

// The content is stored before the version is announced: as soon as clients see the hash they may
// open the download, and keepPackage() needs the content at its end. The SHA-256 in hex has the 64
// digits that keepPackage() asks for. The Android entry stays as it was.
void DevServiceState::offerPackage(const QByteArray& content) {
    const std::string hash =
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString();
    setPackageContent(hash, content);
    types::AppVersion version = appVersion();
    version.mutable_windows()->set_version("1.1.0");
    version.mutable_windows()->mutable_package()->set_hash(hash);
    setAppVersion(version);
}

grpc::Status DevServiceState::getAppInfo(types::AppInfo* out) const {
    *out = appInfo();
    return grpc::Status::OK;
}

grpc::Status DevServiceState::getAppState(types::AppState* out) const {
    std::lock_guard lock(mutex_);
    const Data& d = *data_;
    out->mutable_assets()->set_version(d.assetsVersion);
    // The hash depends on the version alone, so it changes with it: version 3 gives "a3-" and a
    // number below 1000000. std::hash promises equal results only within one run of the program.
    out->mutable_assets()->set_hash(
        "a" + std::to_string(d.assetsVersion) + "-" +
        std::to_string(std::hash<std::string>()(std::to_string(d.assetsVersion)) % 1000000));
    out->mutable_confs()->set_node_snapshot_id("ns-" + std::to_string(d.snapshot));
    types::AppState::Prefs* prefs = out->mutable_prefs();
    // The cast carries the number over unchanged, so both enums must use the same values for the
    // same rule.
    prefs->set_routing_rule(types::AppState::Prefs::RoutingRule(d.prefs.user().routing_rule()));
    // Copied only when set, so the client can tell "no choice stored" from an empty one.
    if (d.prefs.user().has_zone_selected()) {
        *prefs->mutable_zone_selected() = d.prefs.user().zone_selected();
    }
    prefs->set_debug_ui(d.prefs.internal().debug_ui());
    prefs->set_captcha(d.prefs.internal().captcha());
    return grpc::Status::OK;
}

grpc::Status DevServiceState::getDebugInfo(api::GetDebugInfo::Response* out) const {
    std::lock_guard lock(mutex_);
    // The same form as in getAppState(), so the two ids can be compared.
    out->set_snapshot_id("ns-" + std::to_string(data_->snapshot));
    out->add_inner_ips("10.66.0.2");
    out->add_inner_ips("fd66::2");
    return grpc::Status::OK;
}

grpc::Status DevServiceState::getUrl(const api::GetUrl::Request& request,
                                     api::GetUrl::Response* out) const {
    out->set_url(demo::url(request.kind()));
    return grpc::Status::OK;
}

// ---- purchase

std::vector<types::Product> DevServiceState::products() const {
    return read(&Data::products);
}

void DevServiceState::setProducts(std::vector<types::Product> products) {
    write(&Data::products, std::move(products));
}

std::vector<types::PayGather> DevServiceState::payGathers() const {
    return read(&Data::gathers);
}

void DevServiceState::setPayGathers(std::vector<types::PayGather> gathers) {
    write(&Data::gathers, std::move(gathers));
}

std::vector<types::Order> DevServiceState::orders() const {
    return read(&Data::orders);
}

// Replaces the orders of one user and leaves the others alone. No stream carries orders, so a
// client sees the change when it asks again.
void DevServiceState::setOrders(const QString& userId, std::vector<types::Order> orders) {
    std::lock_guard lock(mutex_);
    Data& d = *data_;
    std::erase_if(d.orders, [&](const types::Order& order) {
        // The owner is looked up before its entry is erased. Owner and voucher entries go with the
        // order, so neither map keeps ids that have no order.
        if (d.orderOwners.at(order.id()) != userId) {
            return false;
        }
        d.orderOwners.erase(order.id());
        d.orderVouchers.erase(order.id());
        return true;
    });
    for (types::Order& order : orders) {
        // The id is read before the order is moved into the list.
        d.orderOwners[order.id()] = userId;
        d.orders.push_back(std::move(order));
    }
}

grpc::Status DevServiceState::getProducts(const api::GetProducts::Request& request,
                                          api::GetProducts::Response* out) const {
    std::lock_guard lock(mutex_);
    for (const types::Product& product : data_->products) {
        const bool typeMatches = request.product_type() == types::ALL ||
                                 product.product_type() == request.product_type();
        // A unit other than All selects the plans whose own period is counted in months.
        const bool unitMatches = request.product_unit() == api::All ||
                                 product.normal_time_period().period() == types::MONTH;
        if (typeMatches && unitMatches) {
            *out->add_products() = product;
        }
    }
    return grpc::Status::OK;
}

grpc::Status DevServiceState::getPaymentMethods(const api::GetPaymentMethods::Request& request,
                                                api::GetPaymentMethods::Response* out) const {
    std::lock_guard lock(mutex_);
    // The limit counts payment methods over all vendors, and 0 or less means no limit. With a
    // limit of 3 and two vendors of two methods each, the first gives two and the second one.
    int64_t left = request.maxmethodnumber() > 0 ? request.maxmethodnumber() : INT64_MAX;
    for (const types::PayGather& gather : data_->gathers) {
        // Stops before a vendor is added once the limit is used up, so no vendor appears with an
        // empty list for that reason.
        if (left <= 0) {
            break;
        }
        types::PayGather* copy = out->add_pay_gathers();
        copy->set_order_vendor(gather.order_vendor());
        for (int method : gather.pay_methods()) {
            if (left-- <= 0) {
                break;
            }
            copy->add_pay_methods(types::PayMethod(method));
        }
    }
    return grpc::Status::OK;
}

// Works out the price and files the order as PAYING under the signed-in user, all in one mutate(),
// so a refusal leaves no trace. Completing or scheduling it follows outside, because
// completeOrder() takes the locks again.
grpc::Status DevServiceState::createOrder(const api::CreateOrder::Request& request,
                                          types::Order* result) {
    int64_t orderId = 0;
    bool paid = false;
    int delayMs = 0;
    grpc::Status status = mutate([&](Data& d, Outbox&) {
        Account* account = d.current();
        if (!account) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "user_not_found");
        }
        auto product = std::find_if(d.products.begin(), d.products.end(),
                                    [&](const auto& p) { return p.id() == request.product_id(); });
        if (product == d.products.end()) {
            return refused(grpc::StatusCode::NOT_FOUND, "product_not_found");
        }
        // "USD,discount": the currency, then what the client asks to apply.
        const QStringList currencyParts =
            QString::fromStdString(request.currency()).split(QLatin1Char(','));
        // "usd,discount" gives the currency "USD" and a list that contains "discount". The later
        // parts are compared as they are, so "USD, discount" with a space asks for no discount.
        const std::string currency = currencyParts.value(0).trimmed().toUpper().toStdString();
        auto price = std::find_if(product->price().begin(), product->price().end(),
                                  [&](const types::Price& p) { return p.currency() == currency; });
        if (price == product->price().end()) {
            return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_currency");
        }
        double amount = price->amount();
        const int64_t now = nowSecs();
        const auto& extends = product->extends();
        const double discount = QString::fromStdString(textOr(extends, "discount", "0")).toDouble();
        const int64_t discountStart =
            QString::fromStdString(textOr(extends, "discount_start", "0")).toLongLong();
        const int64_t discountEnd =
            QString::fromStdString(textOr(extends, "discount_end", "0")).toLongLong();
        // Three things must hold: the product has a discount, the client asked for it, and now
        // lies in its time window. A missing discount_end counts as 0, so the window is then
        // closed. 20 percent off 9.99 gives 7.992, which is rounded further down.
        if (discount > 0 && currencyParts.contains(QStringLiteral("discount")) &&
            now >= discountStart && now <= discountEnd) {
            amount = amount * (100 - discount) / 100;
        }
        if (request.voucher_id() != 0) {
            auto voucher = std::find_if(
                account->vouchers.begin(), account->vouchers.end(),
                [&](const types::UserPromotion& v) { return v.id() == request.voucher_id(); });
            // The voucher must be the user's own, unused and within its time, where 0 means no
            // bound on that side. FREEVIP vouchers do not lower a price and are refused.
            if (voucher == account->vouchers.end() || voucher->status() != types::AVAILABLE ||
                (voucher->start_time() > 0 && voucher->start_time() > now) ||
                (voucher->end_time() > 0 && voucher->end_time() < now) ||
                voucher->promotype() == types::FREEVIP) {
                return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_voucher");
            }
            const QStringList products =
                QString::fromStdString(textOr(voucher->extends(), "products", ""))
                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
            // An empty list lets the voucher apply to each product. Otherwise the product's period
            // key must be in it: "1m,12mf2m" fits the one-month plan but not "12m".
            if (!products.isEmpty() &&
                !products.contains(QString::fromStdString(periodKey(*product)))) {
                return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_voucher");
            }
            // A voucher becomes USED only when its order is paid, so until then this search keeps
            // it from lowering a second price. Once the first order is no longer PAYING it does
            // not block the voucher.
            for (const auto& [id, used] : d.orderVouchers) {
                if (used != request.voucher_id()) {
                    continue;
                }
                for (const types::Order& order : d.orders) {
                    if (order.id() == id && order.state() == types::PAYING) {
                        return refused(grpc::StatusCode::FAILED_PRECONDITION,
                                       "inused_voucher_time_out");
                    }
                }
            }
            // Here the discount is a factor: 0.8 means that 80 percent is paid, so 7.992 becomes
            // 6.3936. A factor outside the range between 0 and 1 leaves the price alone.
            if (voucher->promotype() == types::DISCOUNT) {
                amount *=
                    voucher->discount() > 0 && voucher->discount() < 1 ? voucher->discount() : 1;
            } else {
                for (const types::Price& off : voucher->voucher()) {
                    // A voucher without an amount in the order's currency takes nothing off; there
                    // is no conversion.
                    if (off.currency() == currency) {
                        amount -= off.amount();
                    }
                }
            }
        }
        // Rounded once, after all reductions, so that intermediate results are not rounded too. A
        // voucher of 8 on a price of 5 gives 0, not -3, and the order then counts as paid.
        amount = std::max(0.0, roundCents(amount));

        types::Order order;
        order.set_id(d.nextOrderId++);
        order.set_product_id(product->id());
        order.set_product_snapshot_id(product->snapshot_id());
        order.set_payment_id("pay_" + std::to_string(order.id()));
        order.mutable_price()->set_amount(amount);
        order.mutable_price()->set_currency(currency);
        order.set_create_time(now);
        order.set_expire_time(now + 30 * 60);
        order.set_state(types::PAYING);
        order.set_pay_method(request.pay_method());
        order.set_order_vendor(request.order_vendor());
        // Handed to the checkout page only; never logged.
        const std::string secret =
            QStringLiteral("pi_%1_secret_%2").arg(randomHex(12), randomHex(12)).toStdString();
        d.checkoutSecrets[secret] = order.id();
        // The first matching case decides where the client pays: STRIPE orders get the secret
        // itself, then comes a URL set by setPayUrl(), then the checkout page with the secret in
        // its address, and last a plain address with the order id.
        if (request.order_vendor() == types::STRIPE) {
            order.set_payment_secret(secret);
        } else if (!d.payUrl.empty()) {
            order.set_pay_url(d.payUrl);
        } else if (d.options.payOnCheckout && !d.checkoutBase.empty()) {
            order.set_pay_url(d.checkoutBase + "/vipcheckout.html?clientsecret=" + secret);
        } else {
            order.set_pay_url("https://pay.zent.example.com/checkout?order=" +
                              std::to_string(order.id()));
        }
        // All values are text. The unit is the number of the Period enum, and freeTime counts in
        // that same unit.
        auto& ext = *order.mutable_extends();
        ext["orderType"] = "1";
        ext["usageTime"] = std::to_string(product->normal_time_period().num());
        ext["usageUnit"] = std::to_string(int(product->normal_time_period().period()));
        ext["freeTime"] = std::to_string(product->presenter_time_period().num());
        orderId = order.id();
        d.orders.push_back(order);
        d.orderOwners[orderId] = d.currentId;
        if (request.voucher_id() != 0) {
            d.orderVouchers[orderId] = request.voucher_id();
        }
        // Copied out because the order may not be touched after mutate() has released the locks.
        paid = amount <= 0;
        delayMs = d.options.timing.orderCompleteMs;
        return grpc::Status::OK;
    });
    if (!status.ok()) {
        return status;
    }
    if (paid) {
        completeOrder(orderId);  // nothing to pay
    } else {
        scheduleOrderCompletion(orderId, delayMs);
    }
    // Looked up again under a new lock, so an order with nothing to pay is returned as COMPLETED
    // rather than as it was filed.
    std::lock_guard lock(mutex_);
    for (const types::Order& order : data_->orders) {
        if (order.id() == orderId) {
            *result = order;
        }
    }
    return grpc::Status::OK;
}

void DevServiceState::setNextOrderId(int64_t id) {
    std::lock_guard lock(mutex_);
    data_->nextOrderId = id;
}

void DevServiceState::setPayUrl(const std::string& url) {
    std::lock_guard lock(mutex_);
    data_->payUrl = url;
}

void DevServiceState::setCheckoutBase(const std::string& base) {
    std::lock_guard lock(mutex_);
    data_->checkoutBase = base;
}

// Opening the page is a step of its own: the order is remembered as opened, and payCheckout()
// refuses a secret whose order was not. Null for an unknown secret or an order that has since been
// removed.
std::optional<types::Order> DevServiceState::openCheckout(const std::string& secret) {
    std::lock_guard lock(mutex_);
    const auto found = data_->checkoutSecrets.find(secret);
    if (found == data_->checkoutSecrets.end()) {
        return std::nullopt;
    }
    for (const types::Order& order : data_->orders) {
        if (order.id() == found->second) {
            data_->checkoutsOpened.insert(order.id());
            return order;
        }
    }
    return std::nullopt;
}

bool DevServiceState::payCheckout(const std::string& secret) {
    int64_t orderId = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = data_->checkoutSecrets.find(secret);
        if (found == data_->checkoutSecrets.end() ||
            data_->checkoutsOpened.count(found->second) == 0) {
            return false;
        }
        // The id is copied out and the lock released first, as completeOrder() locks again. It
        // also answers false when the order is no longer PAYING.
        orderId = found->second;
    }
    return completeOrder(orderId);
}

void DevServiceState::scheduleOrderCompletion(int64_t orderId, int delayMs) {
    if (delayMs < 0 || read(&Data::options).payOnCheckout) {
        return;  // paid only when the test says so, or on the checkout page
    }
    // The user pays in the browser a moment later.
    scheduler_->after(delayMs, [this, orderId] { completeOrder(orderId); });
}

// Sets an order to another final state, such as an expired one, provided it is still PAYING; a
// paid order stays paid and the answer is false. A voucher it used can then be used in a new
// order.
bool DevServiceState::endOrderUnpaid(int64_t orderId, types::OrderState state) {
    std::lock_guard lock(mutex_);
    for (types::Order& order : data_->orders) {
        if (order.id() == orderId && order.state() == types::PAYING) {
            order.set_state(state);
            return true;
        }
    }
    return false;
}

// The single place where an order becomes paid. The timer, the checkout page, verifyOrder() and an
// order with nothing to pay may all lead here for the same order; the PAYING check lets the first
// one through and answers false to the rest, so the plan is extended once.
bool DevServiceState::completeOrder(int64_t orderId) {
    return mutate([&](Data& d, Outbox& out) {
        auto order = std::find_if(d.orders.begin(), d.orders.end(),
                                  [&](const types::Order& o) { return o.id() == orderId; });
        if (order == d.orders.end() || order->state() != types::PAYING) {
            return false;
        }
        const int64_t now = nowSecs();
        order->set_state(types::COMPLETED);
        order->set_payment_time(now);
        auto owner = d.accounts.find(d.orderOwners[orderId]);
        // An owner who is no longer known does not stop the payment; there is just no plan to
        // extend.
        if (owner == d.accounts.end()) {
            return true;
        }
        Account& account = owner->second;
        if (auto used = d.orderVouchers.find(orderId); used != d.orderVouchers.end()) {
            for (types::UserPromotion& voucher : account.vouchers) {
                if (voucher.id() == used->second) {
                    voucher.set_status(types::USED);
                }
            }
        }
        auto product = std::find_if(d.products.begin(), d.products.end(),
                                    [&](const auto& p) { return p.id() == order->product_id(); });
        // If the product was taken out of the list after the order was made, the order still
        // completes but the plan stays as it is.
        if (product != d.products.end()) {
            // The bonus counts in the unit of the plan's own period.
            const types::TimePeriod& period = product->normal_time_period();
            // Twelve months with two extra give (12 + 2) * 30 * 86400 = 36288000 seconds, which is
            // 420 days.
            const int64_t length = int64_t(period.num() + product->presenter_time_period().num()) *
                                   periodSeconds(period.period());
            types::User& user = account.user;
            // A running plan is extended from its end, so with 10 days left a 30-day plan leads to
            // 40. An expired plan starts again now, and only then does begin_time change.
            const bool running = user.expire_time() > now;
            if (!running) {
                user.set_begin_time(now);
            }
            user.set_expire_time((running ? user.expire_time() : now) + length);
            // A purchase raises what the account has but does not lower it: an SVIP stays SVIP,
            // and a plan for fewer devices keeps the larger limit.
            if (user.product_level() == types::COMBO_A) {
                user.set_product_level(types::COMBO_B);
            }
            if (user.vip_type() == types::DEFAULT) {
                user.set_vip_type(types::VIP);
            }
            if (product->max_online_devices() > user.max_online_devices()) {
                user.set_max_online_devices(product->max_online_devices());
            }
            user.set_utime(now);
        }
        if (owner->first == d.currentId) {
            d.queueUser(out);
        }
        return true;
    });
}

grpc::Status DevServiceState::getOrders(const api::GetOrders::Request& request,
                                        api::GetOrders::Response* out) const {
    std::lock_guard lock(mutex_);
    const Data& d = *data_;
    // With nobody signed in the answer is an empty list rather than an error.
    if (d.currentId.isEmpty()) {
        return grpc::Status::OK;
    }
    for (const types::Order& order : d.orders) {
        const bool mine = d.orderOwners.at(order.id()) == d.currentId;
        // NONE as the requested state asks for orders in all states.
        if (mine && (request.state() == types::NONE || order.state() == request.state())) {
            *out->add_orders() = order;
        }
    }
    return grpc::Status::OK;
}

grpc::Status DevServiceState::getOrder(const api::GetOrder::Request& request,
                                       types::Order* out) const {
    std::lock_guard lock(mutex_);
    const Data& d = *data_;
    // Only the owner sees an order: it carries the payment's secret.
    for (const types::Order& order : d.orders) {
        if (order.id() == request.order_id() && !d.currentId.isEmpty() &&
            d.orderOwners.at(order.id()) == d.currentId) {
            *out = order;
            return grpc::Status::OK;
        }
    }
    // Another user's order gives the same answer as an id that does not exist, so the caller
    // cannot tell the two apart.
    return refused(grpc::StatusCode::NOT_FOUND, "order_not_found");
}

// getOrder() does the ownership check and returns before completeOrder() takes the locks. An order
// that is already COMPLETED gives OK again, so the client may repeat the call; one that ended
// unpaid is refused.
grpc::Status DevServiceState::verifyOrder(const api::VerifyOrder::Request& request) {
    if (request.receipt().empty()) {
        return refused(grpc::StatusCode::INVALID_ARGUMENT, "invalid_receipt");
    }
    types::Order order;
    api::GetOrder::Request lookup;
    lookup.set_order_id(request.order_id());
    if (grpc::Status status = getOrder(lookup, &order); !status.ok()) {
        return status;
    }
    if (order.state() == types::PAYING) {
        completeOrder(order.id());
    } else if (order.state() != types::COMPLETED) {
        return refused(grpc::StatusCode::FAILED_PRECONDITION, "order_not_paying");
    }
    return grpc::Status::OK;
}

// ---- promotions

std::vector<types::Promotion> DevServiceState::promotions() const {
    return read(&Data::promotions);
}

void DevServiceState::setPromotions(std::vector<types::Promotion> promotions) {
    write(&Data::promotions, std::move(promotions));
}

std::vector<types::UserPromotion> DevServiceState::userPromotions(const QString& userId) const {
    std::lock_guard lock(mutex_);
    auto it = data_->accounts.find(userId);
    return it == data_->accounts.end() ? std::vector<types::UserPromotion>() : it->second.vouchers;
}

// Replaces the whole list of the user's vouchers; an unknown user is ignored.
void DevServiceState::setUserPromotions(const QString& userId,
                                        std::vector<types::UserPromotion> promotions) {
    std::lock_guard lock(mutex_);
    auto it = data_->accounts.find(userId);
    if (it != data_->accounts.end()) {
        it->second.vouchers = std::move(promotions);
    }
}

grpc::Status DevServiceState::getPromotions(const api::GetPromotions::Request& request,
                                            api::GetPromotions::Response* out) const {
    const std::string lang = demo::languageCode(request.language());
    const int64_t now = nowSecs();
    std::lock_guard lock(mutex_);
    for (const types::Promotion& promotion : data_->promotions) {
        // Leaves out what has ended, where an end_time of 0 means no end. Promotions that have not
        // begun yet are included.
        if (promotion.end_time() > 0 && promotion.end_time() < now) {
            continue;
        }
        types::Promotion* copy = out->add_promotions();
        *copy = promotion;
        // A translation such as "title_de" in the extends replaces the title; without one the
        // promotion's own text stays.
        copy->set_title(textOr(promotion.extends(), "title_" + lang, promotion.title()));
        copy->set_content(textOr(promotion.extends(), "content_" + lang, promotion.content()));
    }
    return grpc::Status::OK;
}

grpc::Status DevServiceState::getUserPromotions(api::GetUserPromotions::Response* out) const {
    std::lock_guard lock(mutex_);
    if (Account* account = data_->current()) {
        for (const types::UserPromotion& voucher : account->vouchers) {
            *out->add_promotions() = voucher;
        }
    }
    return grpc::Status::OK;
}

// Makes a voucher from a promotion for the signed-in user. All refusals come before the claim is
// counted, so a refused claim uses up none of redeem_max.
grpc::Status DevServiceState::claimPromotion(const api::ClaimPromotion::Request& request) {
    return mutate([&](Data& d, Outbox&) {
        Account* account = d.current();
        if (!account) {
            return refused(grpc::StatusCode::UNAUTHENTICATED, "user_not_found");
        }
        auto promotion =
            std::find_if(d.promotions.begin(), d.promotions.end(),
                         [&](const types::Promotion& p) { return p.id() == request.promote_id(); });
        if (promotion == d.promotions.end()) {
            return refused(grpc::StatusCode::NOT_FOUND, "promotion_not_found");
        }
        const int64_t now = nowSecs();
        if (promotion->end_time() > 0 && promotion->end_time() < now) {
            return refused(grpc::StatusCode::FAILED_PRECONDITION, "promotion_expired");
        }
        // Promotion 7 gives "P7". The mark stays in the voucher's extends after it is used, so a
        // promotion cannot be claimed a second time while the account holds the voucher.
        const std::string code = "P" + std::to_string(promotion->id());
        for (const types::UserPromotion& voucher : account->vouchers) {
            if (textOr(voucher.extends(), "promotion_code", "") == code) {
                return refused(grpc::StatusCode::ALREADY_EXISTS, "already_claimed");
            }
        }
        // The entry is created as 0 by the first claim. A redeem_max of 0 means no limit; with
        // 100, the hundredth claim passes and the next is refused.
        int& redeemed = d.redeemed[promotion->id()];
        if (promotion->redeem_max() > 0 && redeemed >= promotion->redeem_max()) {
            return refused(grpc::StatusCode::RESOURCE_EXHAUSTED, "fully_redeemed");
        }
        ++redeemed;
        types::UserPromotion voucher;
        voucher.set_id(d.nextVoucherId++);
        voucher.set_promotype(types::PromotionType(promotion->promotype()));
        *voucher.mutable_voucher() = promotion->voucher();
        *voucher.mutable_free_vip() = promotion->free_vip();
        voucher.set_discount(promotion->discount());
        // A promotion claimed before it begins gives a voucher that starts with the promotion, and
        // createOrder() refuses it until then.
        const int64_t start = std::max(now, promotion->start_time());
        voucher.set_start_time(start);
        const int64_t valid = int64_t(promotion->valid_period().num()) *
                              periodSeconds(promotion->valid_period().period());
        // A valid period of two weeks ends the voucher 1209600 seconds after its start, even if
        // the promotion ends sooner. Without a period the voucher ends with the promotion.
        voucher.set_end_time(valid > 0 ? start + valid : promotion->end_time());
        voucher.set_status(types::AVAILABLE);
        auto& ext = *voucher.mutable_extends();
        // The texts are copied for every language in kLanguages, because getUserPromotions()
        // returns vouchers without choosing one, and the voucher keeps its texts if the promotion
        // is changed later.
        for (const std::string& lang : demo::kLanguages) {
            ext["title_" + lang] =
                textOr(promotion->extends(), "title_" + lang, promotion->title());
            ext["content_" + lang] =
                textOr(promotion->extends(), "content_" + lang, promotion->content());
        }
        ext["promotion_code"] = code;
        // Empty when the promotion names no products, which createOrder() reads as valid for all
        // of them.
        ext["products"] = textOr(promotion->extends(), "products", "");
        account->vouchers.push_back(std::move(voucher));
        return grpc::Status::OK;
    });
}

grpc::Status DevServiceState::getPromotionOverview(
    const api::GetPromotionOverview::Request& request,
    api::GetPromotionOverview::Response* out) const {
    std::lock_guard lock(mutex_);
    const auto& overviews = data_->overviews;
    auto it = overviews.find(demo::languageCode(request.language()));
    // Falls back to English for a language without an overview. If that is missing too, the answer
    // is OK with no overview set.
    if (it == overviews.end()) {
        it = overviews.find("en");
    }
    if (it != overviews.end()) {
        *out->mutable_overview() = it->second;
    }
    return grpc::Status::OK;
}

// ---- notifications

std::vector<types::Notify> DevServiceState::notifications() const {
    // Reads the English list to stand for all; after setNotifications() the languages hold the
    // same entries.
    std::lock_guard lock(mutex_);
    auto it = data_->notifications.find("en");
    return it == data_->notifications.end() ? std::vector<types::Notify>() : it->second;
}

void DevServiceState::setNotifications(std::vector<types::Notify> notifications) {
    std::lock_guard lock(mutex_);
    // Cleared first, so a language outside kLanguages does not keep its old entries.
    data_->notifications.clear();
    for (const std::string& lang : demo::kLanguages) {
        data_->notifications[lang] = notifications;
    }
}

grpc::Status DevServiceState::getNotify(const api::GetNotify::Request& request,
                                        api::GetNotify::Response* out) const {
    std::lock_guard lock(mutex_);
    // Unlike the promotion overview this has no fallback: a language without a list gets an empty
    // answer.
    auto it = data_->notifications.find(demo::languageCode(request.language()));
    if (it != data_->notifications.end()) {
        for (const types::Notify& notify : it->second) {
            *out->add_notify() = notify;
        }
    }
    return grpc::Status::OK;
}

}  // namespace devservice
