#pragma once

#include <memory>

#include <QString>

#include "legacy/link/exchange_session.h"

namespace kl::state {
struct AppContext;
}
namespace kl::command_run {
class FamilyBranches;
}
namespace kl::model {
struct ClockRecord;
}
namespace kl::model {
struct TimeZoneRecord;
}

namespace kl::legacy::link {

class LegacyTransports;
class LinkClockTable;
class LinkServices;
class ReplyTimeout;

// Runs one legacy command on one clock: the requests of the command (and the version or
// daylight-saving request put ahead of it), each in packets of at most 1,024 characters,
// each packet in up to three attempts, with the next request's code chosen from the replies
// that the Details handlers have interpreted meanwhile. The exchange keeps its own session,
// which the handlers of its replies work on, and decides from what each reply meant whether
// the end transaction goes.
class LegacyExchange {
public:
    static constexpr qint16 MaxAttempts = 3;
    // A relay request carries at most this many characters.
    static constexpr qsizetype MaxRelayCharacters = 210;

    LegacyExchange(state::AppContext& app, LinkClockTable& clocks, LinkServices& services,
                   LegacyTransports& transports, ReplyTimeout& timeout,
                   command_run::FamilyBranches& families);
    ~LegacyExchange();
    LegacyExchange(const LegacyExchange&) = delete;
    LegacyExchange& operator=(const LegacyExchange&) = delete;

    // `direction`, `requestCode` and `followOnCode` come from the command's catalogue row;
    // `siteText` and `clockText` are the four-character address texts of the frame. Before
    // the call the run state holds the payload, the packet count, the command and the clock
    // label, and CommsBusy is set. False after a reported failure, and in unattended mode
    // after a request failed three times; true otherwise, also when the command was skipped,
    // refused or ended by STOP. The command's own outcome is in outcome(), the message log and
    // the alarm error list. A clocking download returns early too, with a batch of its lines
    // in hand (downloadBatchReady), and goes on by continueDownload.
    bool blnSendCommand(const QString& direction, const QString& requestCode,
                        const QString& followOnCode, const QString& siteText,
                        const QString& clockText, qint16 clockIndex);
    // After a clocking download's blnSendCommand or continueDownload: whether the clock sent
    // its last block, whether the exchange paused with a batch of lines in hand, and the lines
    // received since the last take, blank ones left out, taken out of the exchange.
    bool downloadReachedEnd() const;
    bool downloadBatchReady() const;
    QStringList takeDownloadedLines();
    // Goes on with a clocking download paused with its batch taken, until the next batch, the
    // clock's last block or the exchange's end; as blnSendCommand returns.
    bool continueDownload();
    // Ends the clocking download of the latest blnSendCommand by the end transaction ETP, sent
    // again after a reply that does not acknowledge it, three times at most; a clearing download's
    // clock then lets go of what it sent. True once the clock acknowledged it.
    bool sendEndTransaction(const QString& siteText, const QString& clockText, qint16 clockIndex);
    // What the replies of the latest call said of its command; the end transaction's replies
    // add to its download's.
    const model::CommandOutcome& outcome() const { return m_session.Outcome; }

private:
    struct Call;
    // How a request ends: the pass goes on, the pass ends, or the call fails.
    enum class Step { Next, EndPass, Failed };

    void startSession(const model::ClockRecord& clock);
    bool runPasses(Call& call);
    bool startPass(Call& call);
    bool insertRequests(Call& call);
    bool insertDaylightSavingRequest(Call& call, const model::ClockRecord& clock);
    const model::TimeZoneRecord* zoneOf(const model::ClockRecord& clock) const;
    bool isChangeDayOfZone(const model::ClockRecord& clock) const;
    void applyFamilyRules(Call& call, const model::ClockRecord& clock);
    Step sendRequest(Call& call);
    Step sendAttempts(Call& call, const QByteArray& frame);
    bool waitForAttempt(Call& call);
    Step chooseNextRequest(Call& call);
    bool endTransactionDue() const;
    void chooseEndTransaction(Call& call);
    Step requestFailed(Call& call);
    bool readFirmware(Call& call);
    void keepPending(Call& call);
    void restorePending(Call& call);
    void addErrorListLine(const model::ClockRecord& clock, const QString& code,
                          const QString& note);

    const model::ClockRecord* clockOf(Call& call);
    bool fail(Call& call, qint64 number, const QString& description);
    void show(const QString& text);

    state::AppContext& m_app;
    LinkClockTable& m_clocks;
    LinkServices& m_services;
    LegacyTransports& m_transports;
    ReplyTimeout& m_timeout;
    command_run::FamilyBranches& m_families;
    // The state of the call under way; kept here, not in the call, as a serial reply may still
    // arrive after the call returned.
    ExchangeSession m_session;
    // The working values of the latest blnSendCommand, which a paused download goes on with.
    std::unique_ptr<Call> m_call;
};

} // namespace kl::legacy::link
