#pragma once

#include "vuraze/services/app-local/config/prefs.pb.h"
#include "vuraze/services/app-local/types.pb.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class S;

// The fixed rules of the connection screens: node quality and zone speed grades, the order of a
// zone's tags, how the start button and its status line show each tunnel state, the digits of
// the remaining days and the quality cell of a node. Pure functions, no state.
namespace connection_rules {

using State = vuraze::services::app_local::State;
using Reason = vuraze::services::app_local::Reason;
using RoutingRule = vuraze::services::app_local::config::RoutingRule;

// Delays at or above this many ms count as no usable delay.
inline constexpr qint64 kWorstDelayMs = 4000;

// 1 − delay/4000 for a delay of 1 to 4000 ms (so 4000 gives 0); 0 for 0, a failed query (-1),
// any other negative value and anything above 4000.
double nodeQuality(qint64 delayMs);

enum class SpeedGrade { veryFast, fast, moderate, low };

// The speed grade of a zone from the cached qualities of its nodes, in node order. A free user's
// qualities count a quarter; a paid user's best quality below 0.5 is raised by 0.5. No nodes:
// Low. The rule yields Very Fast, Fast or Low, never Moderate.
SpeedGrade zoneGrade(const QList<double>& nodeQualities, bool paid);
// "assets/fastspeed.webp", "assets/notsofastspeed.webp", "assets/okspeed.webp",
// "assets/lowspeed.webp".
QString speedPicture(SpeedGrade grade);

// A zone's tag ids for its tag line: repeated ids dropped (the first stays), then the ids that
// start with "hdunlimitedspeed" first, each group in plain character-code order.
QStringList orderTags(const QStringList& ids);
// The comparison of that order.
bool tagBefore(const QString& a, const QString& b);

// How the start button shows a tunnel state (any number, not only the listed ones).
struct ButtonLook {
    QString darkPicture;
    QString lightPicture;
    QColor ring;  // ring and glow
    QString picture(bool dark) const { return dark ? darkPicture : lightPicture; }
};
ButtonLook buttonLook(int state, bool hasActiveNode);

// The texts of the status line.
enum class StatusText {
    tapToConnect,
    starting,
    stopping,
    networkRetry,
    connecting,
    connected,
    none
};
struct StatusLine {
    StatusText text;
    bool fading;  // drawn with its opacity rising over 2 s, else steady
};
StatusLine statusLine(int state, bool hasActiveNode, int reason);
// The catalogue text of a status text; "" for none.
QString statusTextOf(StatusText text, const S& s);

// The three digits of the remaining days: 999 or more shows 9 9 9; fewer than 1 day 0 0 0.
std::array<int, 3> daysDigits(int days);
// The digits are drawn in the error colour below 5 days, in the primary colour from 5 on.
bool daysUrgent(int days);

// The quality cell of a node: the delay that a quality stands for, rounded to whole ms.
int delayOfQuality(double quality);
// "<n>ms" for a delay below 4000 ms, else "-" (drawn in red).
QString delayText(double quality);
// How many of the five signal bars are filled: bar k (1 to 5) when quality > (k − 1)/5.
int filledBars(double quality);

// The name of a routing rule on the home page and the system page: "Smart Dispatch" for AUTO,
// "Global Proxy" for FULL, "" for any other number.
QString routingRuleName(int rule, const S& s);

}  // namespace connection_rules
