/*
 * Turns delays, tunnel states and remaining days into what the connection screens show. A delay
 * becomes a quality from 0 to 1 in nodeQuality, and the node and zone displays work from that
 * number: zoneGrade folds a zone's qualities into a grade for speedPicture, while delayText and
 * filledBars present a single node. buttonLook and statusLine branch on the same state and active
 * node, so a change to one usually needs the matching change in the other.
 */
#include "app/pages/controllers/connection_rules.h"

#include "l10n.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace connection_rules {

namespace api = vuraze::services::app_local;

// The delay is scaled linearly against the worst one: 1000 ms gives 1 - 1000/4000 = 0.75, and 3000
// ms gives 0.25. A result of 0 stands for a failed query as well as for exactly 4000 ms, so
// callers cannot tell the two apart.
double nodeQuality(qint64 delayMs) {
    if (delayMs < 1 || delayMs > kWorstDelayMs) {
        return 0.0;
    }
    return std::min(1.0, 1.0 - static_cast<double>(delayMs) / static_cast<double>(kWorstDelayMs));
}

SpeedGrade zoneGrade(const QList<double>& nodeQualities, bool paid) {
    if (nodeQualities.isEmpty()) {
        return SpeedGrade::low;
    }
    double best = 0.0;
    for (double q : nodeQualities) {
        // With qualities of at most 1, a free user's best is at most 0.25, below both thresholds,
        // so the grade stays low however quick the nodes are.
        if (!paid) {
            q *= 0.25;
        }
        if (q >= best) {
            best = q;
        }
    }
    // Applied once to the best value, after the loop: 0.2 becomes 0.7 and grades fast, 0.3 becomes
    // 0.8 and grades very fast, while 0.5 is left alone and grades fast. A paid zone with at least
    // one node therefore never ends up low.
    if (paid && best < 0.5) {
        best += 0.5;
    }
    if (best >= 0.75) {
        return SpeedGrade::veryFast;
    }
    if (best >= 0.5) {
        return SpeedGrade::fast;
    }
    return SpeedGrade::low;
}

QString speedPicture(SpeedGrade grade) {
    switch (grade) {
        case SpeedGrade::veryFast:
            return QStringLiteral("assets/fastspeed.webp");
        case SpeedGrade::fast:
            return QStringLiteral("assets/notsofastspeed.webp");
        case SpeedGrade::moderate:
            return QStringLiteral("assets/okspeed.webp");
        case SpeedGrade::low:
            break;
    }
    return QStringLiteral("assets/lowspeed.webp");
}

bool tagBefore(const QString& a, const QString& b) {
    static const QString kFirst = QStringLiteral("hdunlimitedspeed");
    const bool aFirst = a.startsWith(kFirst);
    const bool bFirst = b.startsWith(kFirst);
    // The prefix decides when exactly one of the two ids has it; otherwise the text order does.
    // This keeps the comparison a strict ordering, which std::stable_sort requires.
    if (aFirst != bFirst) {
        return aFirst;
    }
    return a < b;  // UTF-16 code units: the plain character-code order
}

QStringList orderTags(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    std::stable_sort(out.begin(), out.end(), tagBefore);
    return out;
}

namespace {
const QColor kRed(0xED, 0x6C, 0x62);
const QColor kAmber(0xFF, 0xAC, 0x47);
const QColor kGreen(0xBB, 0xF1, 0x63);

ButtonLook connecting(QColor ring) {
    return {QStringLiteral("assets/connect_connecting_dark.webp"),
            QStringLiteral("assets/connect_connecting_light.webp"), ring};
}
}  // namespace

ButtonLook buttonLook(int state, bool hasActiveNode) {
    switch (state) {
        case api::STOPPED:
            return {QStringLiteral("assets/connect_stop_dark.webp"),
                    QStringLiteral("assets/connect_stop_light.webp"), kRed};
        case api::STARTING:
            return connecting(kAmber);
        case api::RUNNING:
            // RUNNING alone does not count as connected: until a node is active the button keeps
            // the look of STARTING, in step with statusLine.
            if (!hasActiveNode) {
                return connecting(kAmber);
            }
            return {QStringLiteral("assets/connect_connected_dark.webp"),
                    QStringLiteral("assets/connect_connected_light.webp"), kGreen};
        case api::STOPPING:
            return connecting(kRed);
        default:
            break;
    }
    const QString tap = QStringLiteral("assets/icon-tap_to_connect_light.svg");
    return {tap, tap, kRed};
}

StatusLine statusLine(int state, bool hasActiveNode, int reason) {
    switch (state) {
        case api::STOPPED:
            return {StatusText::tapToConnect, false};
        case api::STARTING:
            return {StatusText::starting, true};
        case api::STOPPING:
            return {StatusText::stopping, true};
        case api::RUNNING:
            if (hasActiveNode) {
                return {StatusText::connected, false};
            }
            if (reason == api::Network) {
                return {StatusText::networkRetry, true};
            }
            return {StatusText::connecting, true};
        default:
            break;
    }
    return {StatusText::none, false};
}

QString statusTextOf(StatusText text, const S& s) {
    switch (text) {
        case StatusText::tapToConnect:
            return s.stopped();
        case StatusText::starting:
            return s.starting();
        case StatusText::stopping:
            return s.stopping();
        case StatusText::networkRetry:
            return s.networkRetryIssue();
        case StatusText::connecting:
            return s.connecting();
        case StatusText::connected:
            return s.started();
        case StatusText::none:
            break;
    }
    return {};
}

std::array<int, 3> daysDigits(int days) {
    if (days >= 999) {
        return {9, 9, 9};
    }
    const int hundreds = days < 100 ? 0 : days / 100;
    int tens = 0;
    if (days > 99) {
        // Takes the middle digit of a three-digit number: for 345 the character at index 1 is 4,
        // and with 345 / 100 = 3 and 345 % 10 = 5 the result is {3, 4, 5}. The clamp above keeps
        // the text at three digits.
        tens = QString::number(days).at(1).digitValue();
    } else if (days >= 10) {
        tens = days / 10;
    }
    // The remainder of a negative number is negative or zero in C++, so days below 1 are set to 0
    // instead.
    const int units = days < 1 ? 0 : days % 10;
    return {hundreds, tens, units};
}

bool daysUrgent(int days) {
    return days < 5;
}

int delayOfQuality(double quality) {
    // Undoes nodeQuality: 0.75 gives 4000 - 3000 = 1000 ms. Rounding matters because many
    // qualities have no exact double, and truncation could then lose a millisecond.
    return static_cast<int>(std::lround(kWorstDelayMs - kWorstDelayMs * quality));
}

QString delayText(double quality) {
    const int n = delayOfQuality(quality);
    return n < kWorstDelayMs ? QString::number(n) + QStringLiteral("ms") : QStringLiteral("-");
}

int filledBars(double quality) {
    int filled = 0;
    for (int k = 1; k <= 5; ++k) {
        // The comparison is strict, so quality 0 fills no bar and 0.2 fills one; 0.75 passes 0,
        // 0.2, 0.4 and 0.6 and fills four.
        if (quality > (k - 1) / 5.0) {
            ++filled;
        }
    }
    return filled;
}

QString routingRuleName(int rule, const S& s) {
    switch (rule) {
        case vuraze::services::app_local::config::AUTO:
            return s.routingMode_Auto();
        case vuraze::services::app_local::config::FULL:
            return s.routingMode_Global();
        default:
            break;
    }
    return {};
}

}  // namespace connection_rules
