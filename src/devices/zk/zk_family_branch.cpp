#include "devices/zk/zk_family_branch.h"

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/status_lamps.h"
#include "base/value_helpers.h"
#include "device_common/clock_address_check.h"
#include "device_common/clocking_download.h"
#include "device_common/comms_failures.h"
#include "device_common/download_verdict.h"
#include "device_common/records_alike.h"
#include "devices/zk/zk_client.h"
#include "devices/zk/zk_transaction_line.h"
#include "export/clocking_save.h"
#include "legacy/link/clock_time_payloads.h"
#include "model/device_family.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "settings/clock_names.h"

namespace kl::devices::zk {

namespace Command = model::Command;

namespace {

using namespace Qt::StringLiterals;

// Every call names machine 1; the clocks are told apart by their address.
constexpr qint32 Machine = 1;
// The clocks listen on this port only, whatever port the clock record holds.
constexpr qint32 ClockPort = 4370;

QString familyName() {
    return model::deviceFamilyText(model::DeviceFamily::ZkTeco);
}

// The commands whose failure is told as a time-out of the clock.
bool reportsTimeOut(model::CommandCode command) {
    return command == Command::GetStatus || command == Command::DownloadNoClear ||
           command == Command::DownloadWithClear || command == Command::SetTime ||
           command == Command::GetVersion || command == Command::SoftReset;
}

} // namespace

ZkFamilyBranch::ZkFamilyBranch(const command_run::ProgramFacilities& services,
                               device_common::ClockingStore& clockings,
                               ProgressLine takeoverProgress)
    : m_services(services), m_takeoverProgress(std::move(takeoverProgress)), m_clockings(clockings),
      m_ownClient(std::make_unique<ZkClient>()), m_clock(*m_ownClient) {}

ZkFamilyBranch::ZkFamilyBranch(const command_run::ProgramFacilities& services,
                               device_common::ClockingStore& clockings,
                               ProgressLine takeoverProgress, ZkSdkInterface& clock)
    : m_services(services), m_takeoverProgress(std::move(takeoverProgress)), m_clockings(clockings),
      m_clock(clock) {}

ZkFamilyBranch::~ZkFamilyBranch() = default;

// The clock is reached at its IP address on the family's own port, whatever its remote port.
QString ZkFamilyBranch::unusableAddressReason(const model::ClockRecord& clock) const {
    return device_common::unusableAddressReason(clock.IPAddress, u"IP address"_s);
}

model::CommandOutcome ZkFamilyBranch::sendCommand(command_run::RunSession& session) {
    // STOP ends the command at the clock's next request or within a wait for its answer, the
    // clear of saved records included.
    m_clock.abandonWhen([&session] { return session.stopped(); });
    show(session, u"  - Connecting, please wait...."_s);
    platform::pumpEvents();
    m_notReached = false;
    Done done;
    const std::optional<Outcome> outcome = runCommand(session, done);
    if (!outcome) {
        m_clock.abandonWhen({});
        show(session, u" - Skipped command not supported on "_s + familyName());
        return done.asSkipped();
    }
    done.accepted = done.carriedOut;
    done.unanswered = !done.carriedOut && m_notReached;
    // An error code in the clock's answer, or its refusal of the key: the clock is not silent.
    done.refused = !done.carriedOut && !m_notReached &&
                   m_clock.lastFailure() == ZkFailure::Rejected && !session.stopped();
    if (!done.carriedOut)
        done.reason = failureReason(done);
    if (outcome == Outcome::Ended && reportsTimeOut(session.command) && !done.carriedOut)
        showNotAnswered(session, done);
    // A session left open keeps some clocks locked and a requested restart pending.
    m_clock.Disconnect();
    m_clock.abandonWhen({});
    if (outcome == Outcome::ReportedError)
        return done.asFailedRun();
    return done;
}

std::optional<ZkFamilyBranch::Outcome> ZkFamilyBranch::runCommand(const Session& session,
                                                                  Done& done) {
    switch (session.command) {
    case Command::ActivateRemoteRelay:
        return activateRelay(session, done);
    case Command::GetStatus:
        return getStatus(session, done);
    case Command::DownloadNoClear:
    case Command::DownloadWithClear:
        return download(session, session.command == Command::DownloadWithClear, done);
    case Command::SetTime:
        return setTime(session, done);
    case Command::GetVersion:
        return getVersion(session, done);
    case Command::SoftReset:
        return softReset(session, done);
    case Command::ZkDaylightSaving:
        return setDaylightSaving(session, done);
    default:
        return std::nullopt;
    }
}

QString ZkFamilyBranch::failureReason(const Done& done) const {
    if (!done.reason.isEmpty())
        return done.reason;
    return m_clock.lastFailure() == ZkFailure::None ? QString() : m_clock.lastFailureText();
}

// "> Timed Out" for a clock that did not answer in time; a clock refused or broken off is told
// by its reason.
void ZkFamilyBranch::showNotAnswered(const Session& session, const Done& done) {
    const QString reason = failureReason(done);
    show(session, u" - > "_s + (reason.isEmpty() || m_clock.lastFailure() == ZkFailure::TimedOut
                                    ? u"Timed Out"_s
                                    : reason));
}

command_run::FamilyBranch::Takeover
ZkFamilyBranch::takeOverLegacyRequest(qint16, const QString& requestCode, QString&) {
    static const QStringList unsupported = {u"SRE"_s, u"UFK"_s, u"ULM"_s,
                                            u"UDC"_s, u"UJC"_s, u"UED"_s};
    if (!unsupported.contains(requestCode, Qt::CaseInsensitive))
        return Takeover::NotTaken;
    m_takeoverProgress(u"Skipped command not supported on "_s + familyName());
    return Takeover::Skipped;
}

bool ZkFamilyBranch::connect(const Session& session) {
    m_services.lamps.subShowClockSendLight();
    const bool reached = m_clock.ConnectClock(session.clock.IPAddress, ClockPort);
    // A refused key is an answer, and STOP no silence of the clock's.
    const ZkFailure failure = m_clock.lastFailure();
    m_notReached =
        !reached && (failure == ZkFailure::NotConnected || failure == ZkFailure::TimedOut);
    return reached;
}

ZkFamilyBranch::Outcome ZkFamilyBranch::activateRelay(const Session& session, Done& done) {
    if (!connect(session)) {
        showNotAnswered(session, done);
        return Outcome::Said;
    }
    bool numeric = false;
    const qint32 relayTime = m_services.settings.RemoteRelayPeriodInMin.trimmed().toInt(&numeric);
    if (numeric && m_clock.TriggerRelay(Machine, relayTime)) {
        show(session, u"  - Activate Remote Relay OK - RRO"_s);
        succeed(done);
    }
    return Outcome::Said;
}

ZkFamilyBranch::Outcome ZkFamilyBranch::getStatus(const Session& session, Done& done) {
    qint32 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!connect(session) || !m_clock.ReadClockTime(Machine, y, mo, d, h, mi, s))
        return Outcome::Ended;
    show(session, u"  -  "_s + clockTimeText(h, mi, s) + u" "_s + clockDateText(d, mo, y) + u" "_s +
                      familyName() + u" OK"_s);
    succeed(done);
    return Outcome::Ended;
}

// The clock's side of a download: all its records as one block, read while the clock is
// disabled, and their clear.
class ZkFamilyBranch::DownloadSource final : public device_common::BlockSource {
public:
    DownloadSource(ZkFamilyBranch& branch, const Session& session)
        : m_branch(branch), m_session(session) {}

    bool prepare(QString& failure) override {
        Q_UNUSED(failure);
        return m_branch.connect(m_session) && m_branch.m_clock.SetClockEnabled(Machine, false);
    }
    device_common::Fetched fetch(device_common::FetchedBlock& block, qsizetype,
                                 QString& failure) override;
    device_common::ClearAnswer clear(const QList<device_common::SinkRecord>& block) override {
        return m_branch.clearRecords(qint32(block.size()));
    }
    // What the clock counted when its records were read: a data set that holds fewer left
    // some out.
    qint64 claimedCount() const override { return m_branch.m_clock.loadedRecordCount(); }
    // Every record the clock holds is read, while it is disabled.
    bool listingComplete() const override { return true; }

private:
    ZkFamilyBranch& m_branch;
    const Session& m_session;
};

device_common::Fetched ZkFamilyBranch::DownloadSource::fetch(device_common::FetchedBlock& block,
                                                             qsizetype, QString& failure) {
    ZkSdkInterface& clock = m_branch.m_clock;
    if (!clock.LoadAttendanceRecords(Machine)) {
        if (clock.lastFailure() == ZkFailure::NoRecords)
            return device_common::Fetched::EndOfList;
        failure = clock.lastFailureText();
        return device_common::Fetched::Failed;
    }
    if (!m_branch.collectClockings(m_session, block.records, failure))
        return device_common::Fetched::Failed;
    if (block.records.isEmpty())
        return device_common::Fetched::EndOfList;
    m_branch.show(m_session, u"  - Saving "_s + exporting::clockingCountText(block.records.size()));
    block.last = true;
    return device_common::Fetched::Block;
}

// Reads the clock's records and hands them to the download driver, which saves them and, for
// a download with clear, then has the clock cleared.
ZkFamilyBranch::Outcome ZkFamilyBranch::download(const Session& session, bool clear, Done& done) {
    using Stage = device_common::DownloadReport::Stage;
    DownloadSource source(*this, session);
    const device_common::DownloadReport report = device_common::runClockingDownload(
        m_clockings, session, source,
        {.clears = clear, .archive = true, .extraWrite = {}, .savesEmptyList = false});
    const model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    done.download = verdict;
    if (!verdict.carriedOut)
        done.reason = verdict.reason;
    if (report.failed(Stage::Opening)) {
        show(session, u"  - Download failed: "_s + verdict.reason);
        return Outcome::Said;
    }
    // A clock not reached, or not disabled, is left as it is.
    if (report.failed(Stage::Preparing))
        return Outcome::Ended;
    if (report.failed(Stage::Saving))
        show(session, u"  - Clockings not saved: they stay on the clock"_s);
    else if (report.failed(Stage::Clearing))
        show(session, u"  - Clockings saved, but the clock was not cleared: "_s + verdict.reason);
    else if (!report.complete())
        show(session, u"  - Download failed: "_s + verdict.reason);
    // The clockings are saved (and cleared) before the clock is enabled again: a re-enable
    // that STOP or a lost answer cuts off is told, but the download did what it was for.
    const bool enabled = m_clock.SetClockEnabled(Machine, true);
    if (!report.complete())
        return Outcome::Said;
    const QString enableNote =
        enabled ? QString() : u" > Re-enable not confirmed: "_s + m_clock.lastFailureText();
    show(session, u"  - Download completed"_s +
                      (verdict.carriedOut ? QString() : u" > "_s + verdict.reason) + enableNote);
    if (!verdict.carriedOut)
        return Outcome::Said;
    succeed(done);
    return Outcome::Ended;
}

// A clock that counts none of the records it serves is never sent the clear, on any run: the
// site must clear it another way.
const QString NeverEmptiedText =
    u"the clock counts 0 records and %1 were read: a clock that counts none of the records it "
    u"serves is never cleared by a download, and serves them again on every run; they are "
    u"saved: delete the attendance records at the clock itself (its data management menu)"_s;

// CMD_CLEAR_ATTLOG clears every record the clock holds, so it goes out only while the clock,
// still disabled, counts exactly the records saved. An acknowledged clear is done only when the
// clock counts none afterwards: one that keeps its records would serve them again on every run.
device_common::ClearAnswer ZkFamilyBranch::clearRecords(qint32 saved) {
    qint32 counted = 0;
    if (!m_clock.ReadAttendanceCount(Machine, counted))
        return {false, m_clock.lastFailureText()};
    if (counted == 0 && saved > 0)
        return {false, NeverEmptiedText.arg(saved)};
    if (counted != saved)
        return {false, u"the clock counts %1 records and %2 were read"_s.arg(counted).arg(saved)};
    if (!m_clock.ClearAttendanceRecords(Machine) || !m_clock.ReadAttendanceCount(Machine, counted))
        return {false, m_clock.lastFailureText()};
    if (counted != 0)
        return {false,
                u"the clock acknowledged the clear but still counts %1 records"_s.arg(counted)};
    return {true, {}};
}

// The records as clockings, in the clock's order, each known by everything the clock gives
// for it and its place among the records alike in all of it: each is a clocking of its own. A
// record the export cannot take as it is (a user ID it cannot carry, a time no clocking has)
// goes with its reason, for the reject file: it is not altered, and it does not keep the others
// on the clock. False, with the reason, when the clock's address makes no clocking line.
bool ZkFamilyBranch::collectClockings(const Session& session,
                                      QList<device_common::SinkRecord>& block, QString& failure) {
    m_services.lamps.subShowClockReceiveLight();
    const model::ClockRecord& clock = session.clock;
    QString address;
    if (!settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure)) {
        m_services.errors.subReportError(false, u"frmComms"_s, u"blnSendCommandsToClock()"_s,
                                         QString(), base::ErrorNumber::TypeMismatch, failure);
        return false;
    }
    const ClockTime latest = device_common::latestPlausibleTime(platform::Clock::now());
    AttendanceRecord record;
    device_common::RecordsAlike alike;
    qint32 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    while (m_clock.NextAttendanceRecord(Machine, record.enrolmentNumber, record.verifyMethod,
                                        record.state, y, mo, d, h, mi, s, record.workCode)) {
        record.time = {y, mo, d, h, mi, s};
        QString line = zkTransactionLine(address, record);
        line.chop(2);
        device_common::SinkRecord& clocking = block.emplaceBack(
            device_common::SinkRecord{.identity = zkRecordIdentity(record),
                                      .line = std::move(line),
                                      .rejectReason = recordOddity(record, latest),
                                      .formerIdentity = zkFormerIdentity(record)});
        alike.place(clocking);
    }
    return true;
}

ZkFamilyBranch::Outcome ZkFamilyBranch::setTime(const Session& session, Done& done) {
    if (!connect(session))
        return Outcome::Ended;
    qint32 shift = 0;
    QString failure;
    if (!legacy::link::clockTimeShiftMinutes(m_services.errors, m_services.settings,
                                             m_services.timeZones, session.clock, shift, failure)) {
        device_common::failClockDispatch(m_services.errors, base::ErrorNumber::SubscriptOutOfRange,
                                         failure);
        return Outcome::ReportedError;
    }
    const QDateTime clockTime = platform::Clock::now().addSecs(qint64(shift) * 60);
    const QDate date = clockTime.date();
    const QTime time = clockTime.time();
    qint32 y = date.year(), mo = date.month(), d = date.day();
    qint32 h = time.hour(), mi = time.minute(), s = time.second();
    if (!m_clock.WriteClockTime(Machine, y, mo, d, h, mi, s) ||
        !m_clock.ReadClockTime(Machine, y, mo, d, h, mi, s))
        return Outcome::Ended;
    m_services.lamps.subShowClockReceiveLight();
    show(session,
         u"  - Time is "_s + clockTimeText(h, mi, s) + u"   Date is "_s + clockDateText(d, mo, y));
    done.carriedOut = true;
    return Outcome::Ended;
}

ZkFamilyBranch::Outcome ZkFamilyBranch::getVersion(const Session& session, Done& done) {
    if (!connect(session))
        return Outcome::Ended;
    QString model;
    QString firmware;
    QString sdk;
    if (m_clock.ReadModelText(Machine, model) && m_clock.ReadFirmwareText(Machine, firmware) &&
        m_clock.ReadSdkVersion(sdk)) {
        m_services.lamps.subShowClockReceiveLight();
        done.carriedOut = true;
        show(session, u"  - Model:"_s + model + u", FW"_s + firmware + u", SDK V"_s + sdk);
    }
    return Outcome::Ended;
}

// The clock's answer to the restart is not looked at: clocks differ in giving one.
ZkFamilyBranch::Outcome ZkFamilyBranch::softReset(const Session& session, Done& done) {
    if (!connect(session))
        return Outcome::Ended;
    m_services.lamps.subShowClockReceiveLight();
    m_clock.RestartClock(Machine);
    show(session, u"  - Now Reset"_s);
    done.carriedOut = true;
    return Outcome::Ended;
}

ZkFamilyBranch::Outcome ZkFamilyBranch::setDaylightSaving(const Session& session, Done& done) {
    m_services.lamps.subShowClockSendLight();
    const qint16 zoneIndex = session.clock.TimeZoneIndex;
    if (zoneIndex < 0 || size_t(zoneIndex) >= m_services.timeZones.size()) {
        device_common::failClockDispatch(
            m_services.errors, base::ErrorNumber::SubscriptOutOfRange,
            u"Subscript out of range: the clock's time zone %1 is not in the table"_s.arg(
                zoneIndex));
        return Outcome::ReportedError;
    }
    const model::TimeZoneRecord& zone = m_services.timeZones[size_t(zoneIndex)];
    qint32 support = 0;
    QString begin = platform::Clock::today().toString(u"MM-dd"_s) + u" 02:00"_s;
    QString end = begin;
    if (zone.HasDaylightSaving) {
        bool startValid = false;
        bool endValid = false;
        const QDateTime start = base::funcStrToDate(zone.DstStart, startValid);
        const QDateTime stop = base::funcStrToDate(zone.DstEnd, endValid);
        if (!startValid || !endValid) {
            device_common::failClockDispatch(
                m_services.errors, base::ErrorNumber::TypeMismatch,
                u"Type mismatch: the daylight-saving season \"%1\" to \"%2\" is not a pair of "
                u"dates"_s.arg(zone.DstStart, zone.DstEnd));
            return Outcome::ReportedError;
        }
        support = 1;
        begin = start.toString(u"MM-dd"_s) + u" 02:00"_s;
        end = stop.toString(u"MM-dd"_s) + u" 02:00"_s;
    }
    if (!m_clock.ConnectClock(session.clock.IPAddress, ClockPort))
        return Outcome::Said;
    m_services.lamps.subShowClockReceiveLight();
    qint32 readSupport = support;
    QString readBegin = begin;
    QString readEnd = end;
    m_clock.ReadDaylightSaving(Machine, readSupport, readBegin, readEnd);
    if (m_clock.WriteDaylightSaving(Machine, support, begin, end) &&
        m_clock.ReadDaylightSaving(Machine, support, begin, end)) {
        show(session, u"  - DLS starts "_s + begin + u" and ends "_s + end);
        done.carriedOut = true;
    }
    return Outcome::Said;
}

void ZkFamilyBranch::succeed(Done& done) {
    m_services.lamps.subShowClockReceiveLight();
    done.carriedOut = true;
}

void ZkFamilyBranch::show(const Session& session, const QString& text) {
    session.reporter.progress(u"Clock # "_s + session.clock.SiteNumber + u'.' +
                              session.clock.ClockNumber + text);
}

} // namespace kl::devices::zk
