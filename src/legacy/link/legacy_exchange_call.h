#pragma once

#include <algorithm>
#include <initializer_list>

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include "legacy/link/legacy_exchange.h"

// The working values of one call of the legacy exchange, shared by the files it is split into:
// the call's life (legacy_exchange.cpp), the requests put ahead of its command
// (legacy_exchange_inserts.cpp) and each request's attempts and the choice of the next
// (legacy_exchange_requests.cpp).

namespace kl::legacy::link {

// Request codes are compared without regard to case.
inline bool isCode(const QString& code, QLatin1StringView other) {
    return code.compare(other, Qt::CaseInsensitive) == 0;
}

inline bool isAnyCode(const QString& code, std::initializer_list<QLatin1StringView> others) {
    return std::any_of(others.begin(), others.end(),
                       [&](QLatin1StringView other) { return isCode(code, other); });
}

// The working values of one call: the command in hand, and the request under way, built from
// the command's inputs and what the replies returned.
struct LegacyExchange::Call {
    Call(const CommandInHand& command, const QString& direction, const QString& code,
         const QString& followOn, const QString& site, const QString& clock)
        : command(command), direction(direction), code(code), followOn(followOn),
          siteText(site.toLatin1()), clockText(clock.toLatin1()), payload(command.inputs.payload),
          packetCount(command.packets) {}

    CommandInHand command;
    QString direction;
    QString code;
    QString followOn;
    QByteArray siteText;
    QByteArray clockText;
    // The payload the requests of the pass are cut from, and how many requests a pass sends.
    QString payload;
    qint32 packetCount = 1;
    // When a transfer of the call (a clocking download, the template archive) must end.
    QDateTime deadline;
    // The requested command's code, follow-on code and payload while an inserted request runs.
    QString pendingCode;
    QString pendingFollowOn;
    QString pendingPayload;
    qsizetype packetStart = 0;
    // Requests still to be sent in this pass; none when the next request starts a pass.
    qint32 requestsLeft = 0;
    bool morePasses = true;
    bool firmwareRead = false;
    qint32 firmware = 0;
    bool reformatted = false;
    // The latest request's last attempt was answered.
    bool answered = false;
    bool result = true;
    // The call's session has started (beginCall): a download starts it at its first batch.
    bool begun = false;
    // The call's number among the exchange's calls, given at its first request.
    quint64 number = 0;
};

} // namespace kl::legacy::link
