#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "command_run/cancel_token.h"
#include "command_run/family_services.h"
#include "legacy/link/archive_place.h"
#include "legacy/link/command_in_hand.h"
#include "legacy/link/incoming_transfer.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/reply_reading.h"
#include "model/command_outcome.h"
#include "model/run_flags.h"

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

class FrameSequence;
class LegacyTransports;
class LinkClockTable;
class LinkServices;
class ReplyHandlers;
struct LinkRequest;

// What one request for a clocking download's next batch brought.
struct ClockingBatch {
    enum class Kind {
        // DownloadBatchLines whole lines or more, or what came before a reply that brought no
        // whole line (perhaps nothing); the clock has more to send.
        Lines,
        // The clock's EOT: these lines (perhaps none) are its last.
        End,
        // STOP broke the transfer off.
        Stopped,
        // The transfer ended without the clock's EOT, for the reason in `failure`: the clock's
        // refusal, what it sent that no download takes (text that is not lines, more than the
        // transfer's bounds), the transport's words for a request no attempt of which was
        // answered, or the exchange's own failure (reported).
        Failed,
    };
    Kind kind = Kind::Failed;
    // The transfer ended without the clock's EOT.
    bool brokenOff() const { return kind == Kind::Stopped || kind == Kind::Failed; }
    // The whole lines received since the last batch, as received, blank ones left out; none
    // when the transfer ended without the clock's EOT, as the clock keeps them.
    QStringList lines;
    QString failure;
    // The clock's replies the batch took.
    qint32 replies = 0;
    // Where the lines of the batch's last reply begin when that reply brought little: no whole
    // line, or lines the download's `bringsNew` did not take for new; -1 otherwise.
    qsizetype littleFrom = -1;
};

// Runs one legacy command on one clock: the requests of the command (and the version or
// daylight-saving request put ahead of it), each in packets of at most 1,024 characters,
// each packet in up to three attempts, with the next request's code chosen from the replies
// that the Details handlers have read meanwhile. Each handler returns what it made of its
// reply; the exchange keeps it privately, takes what it learned and said of the command into the
// command's outcome, and builds the next request from it. A clocking download runs the same way,
// handing over a batch of the clock's lines at a time.
class LegacyExchange {
public:
    static constexpr qint16 MaxAttempts = 3;
    // A relay request carries at most this many characters.
    static constexpr qsizetype MaxRelayCharacters = 210;

    // `sequence` numbers the requests; `details` read every reply; `cancel` is STOP: it ends the
    // wait for an attempt and the exchange at its next request, and then clears the CommsBusy
    // flag of `runFlags`.
    LegacyExchange(const command_run::FamilyServices& services, model::RunFlags& runFlags,
                   LinkProgress& progress, command_run::CancelToken cancel, LinkClockTable& clocks,
                   LinkServices& files, LegacyTransports& transports, FrameSequence& sequence,
                   ReplyHandlers& details, command_run::FamilyBranches& families);
    ~LegacyExchange();
    LegacyExchange(const LegacyExchange&) = delete;
    LegacyExchange& operator=(const LegacyExchange&) = delete;

    // Sends `command`: `direction`, `requestCode` and `followOnCode` come from its catalogue
    // row; `siteText` and `clockText` are the four-character address texts of the frame.
    // Before the call CommsBusy is set. False
    // after a reported failure, and in unattended mode after a request failed three times; true
    // otherwise, also when the command was skipped, refused or ended by STOP. The command's own
    // outcome, with what it learned of the clock (its alarm error lines among it), is in
    // outcome(); its lines are in the message log. A clocking download goes by startDownload and
    // nextBatch instead. `deadline`, the command's session's, ends a transfer the command
    // receives (the template archive); a command that receives none needs none.
    bool blnSendCommand(const CommandInHand& command, const QString& direction,
                        const QString& requestCode, const QString& followOnCode,
                        const QString& siteText, const QString& clockText,
                        const QDateTime& deadline = {});

    // Readies the clocking download of the catalogue row's DLC or DLR request, as
    // blnSendCommand takes its arguments, to end by `deadline` (the download's session's):
    // nothing goes to the clock before the first nextBatch, and outcome() says nothing until
    // then.
    void startDownload(const CommandInHand& command, const QString& direction,
                       const QString& requestCode, const QString& followOnCode,
                       const QString& siteText, const QString& clockText,
                       const QDateTime& deadline);
    // Runs the download's requests (the daylight-saving request put ahead of it, the download's
    // own, then one for each next block) until a batch of whole lines is in hand, a reply
    // brings no whole line or lines that `bringsNew` (given each reply's lines in order, when
    // given) does not take for new, the clock sends its EOT or the transfer ends without it;
    // nothing more is asked of the clock until the next call.
    ClockingBatch nextBatch(const std::function<bool(const QStringList& lines)>& bringsNew = {});
    // Ends the download of the latest startDownload by the end transaction ETP, sent again
    // after a reply that does not acknowledge it, three times at most; a clearing download's
    // clock then lets go of what it sent. True once the clock acknowledged it. Whether the end
    // transaction may go is the download's decision: the exchange sends it when asked.
    bool sendEndTransaction();
    // What the replies of the latest call (or download) said of its command, with what they
    // learned of the clock since the command started; the end transaction's replies add to its
    // download's.
    model::CommandOutcome outcome() const;
    // The latest call ended on a failure of its own, which it reported (no such clock, a
    // firmware version that does not read, an upload that one request cannot carry): what
    // came of the command is none of the clock's doing.
    bool endedOnReportedFailure() const { return m_session.endedOnReportedFailure; }

    // Where the archive of newly registered templates stands, which spans the commands of a
    // run: the family's branch starts and ends it with each run.
    ArchivePlace& archive() { return m_archive; }

private:
    struct Call;
    // How a request ends: the pass goes on, the pass ends, or the call fails.
    enum class Step { Next, EndPass, Failed };

    bool beginCall(Call& call);
    void startSession(const Call& call);
    void startArchive(const Call& call);
    bool runPasses(Call& call);
    bool sendNextRequest(Call& call);
    ClockingBatch::Kind batchKind(bool goesOn) const;
    bool startPass(Call& call);
    bool insertRequests(Call& call);
    bool insertDaylightSavingRequest(Call& call, const model::ClockRecord& clock);
    const model::TimeZoneRecord* zoneOf(const model::ClockRecord& clock) const;
    bool isChangeDayOfZone(const model::ClockRecord& clock) const;
    void applyFamilyRules(Call& call, const model::ClockRecord& clock);
    Step sendRequest(Call& call);
    Step sendAttempts(Call& call, const LinkRequest& request);
    void readReply(const Call& call, const QByteArray& reply, bool lineLater);
    void takeReading(const ReplyReading& reading);
    Step chooseNextRequest(Call& call);
    bool endTransactionDue() const;
    void chooseEndTransaction(Call& call);
    Step requestFailed(Call& call, const QString& failure);
    bool readFirmware(Call& call);
    void keepPending(Call& call);
    void restorePending(Call& call);
    void addErrorListLine(const model::ClockRecord& clock, const QString& code,
                          const QString& note);

    const model::ClockRecord* clockOf(Call& call);
    bool fail(Call& call, qint64 number, const QString& description);
    bool failUpload(Call& call, qint64 number, const QString& description);
    void show(const QString& text);

    const command_run::FamilyServices m_services;
    model::RunFlags& m_runFlags;
    LinkProgress& m_progress;
    const command_run::CancelToken m_cancel;
    LinkClockTable& m_clocks;
    LinkServices& m_files;
    LegacyTransports& m_transports;
    FrameSequence& m_sequence;
    ReplyHandlers& m_details;
    command_run::FamilyBranches& m_families;
    // The state of the exchange under way, which the exchange starts afresh for every command.
    struct Session {
        // The version or daylight-saving request the exchange put ahead of the command, whose
        // reply goes to that request's handler.
        InsertedRequest inserted = InsertedRequest::None;
        // What a clocking download (or the template archive) received, to end by its command's
        // session's deadline.
        IncomingTransfer transfer;
        // End transactions sent for the download.
        qint16 etpAttempts = 0;
        // What the latest reply meant.
        ReplyMeaning lastReply = ReplyMeaning::None;
        // Nothing more is asked of the clock: the reply wait in hand is the exchange's last.
        bool done = false;
        // What the replies said of the command and learned of the clock: carried out until a
        // request failed or the clock refused, accepted once the clock acknowledged it. A reply
        // that ends the run (or a request that could not be made) sets its endsRun: the
        // exchange then asks nothing more of the clock, and the run ends when the outcome
        // reaches comms.
        model::CommandOutcome outcome;
        // The exchange ended on a failure of its own, which it reported, rather than on the
        // clock's answer or silence.
        bool endedOnReportedFailure = false;
        // The firmware version the version request put ahead of an upload read.
        QString firmwareVersion;
    };
    Session m_session;
    ArchivePlace m_archive;
    // The working values of the clocking download of the latest startDownload, which each
    // nextBatch goes on with.
    std::unique_ptr<Call> m_download;
    // The calls that have made a request so far.
    quint64 m_callsMade = 0;
};

} // namespace kl::legacy::link
