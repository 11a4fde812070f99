#include "scheduler/repeat_sequence_runner.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/log_maintenance.h"
#include "base/error_numbers.h"
#include "base/scheduled_work.h"
#include "base/value_helpers.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/biometric_follow_ups.h"
#include "scheduler/given_store.h"
#include "scheduler/template_stamps.h"
#include "settings/command_names.h"
#include "settings/data_paths.h"
#include "settings/employee_file.h"
#include "settings/template_files.h"
#include "state/app_context.h"
#include "timezone_update/waiting_update.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace Command = model::Command;

struct RepeatSequenceRunner::UploadRow {
    model::CommandCode command;
    UploadFile file;
    QString audit;
};

namespace {

struct KindTexts {
    QString procedure;
    QString startLine;
    QString finishLine;
};

KindTexts textsOf(RepeatKind kind) {
    switch (kind) {
    case RepeatKind::Continuous:
        return {u"subRunContinuousSequence()"_s, u"*****Starting Continous Command Sequence"_s,
                QString()};
    case RepeatKind::Periodic:
        return {u"subRunPeriodicSequence()"_s, u"*****Starting Repeated Command Sequence"_s,
                u"*****Finished Repeated Command Sequence"_s};
    case RepeatKind::Daily:
        break;
    }
    return {u"subRunDailySequence()"_s, u"*****Starting Repeated Daily Command Sequence"_s,
            u"*****Finished Repeated Daily Command Sequence"_s};
}

// The uploads that go to the cloud account, whichever clock carries them.
bool isCloudUpload(model::CommandCode command) {
    return command == Command::UploadEmployeesToCloud ||
           command == Command::UploadJobCostingsToCloud;
}

bool isShiftHarbor(const model::SettingsRecord& settings) {
    return settings.TransFileFormat[0].compare(u"SHIFTHARBOR"_s, Qt::CaseInsensitive) == 0;
}

// What a poll's outcome says of the clock's clockings: its answer, or nothing where its family
// cannot say (the clock then downloads). A poll that failed says none are waiting, so the
// download it gates does not run either.
std::optional<bool> clockingsAnswer(const model::CommandOutcome& poll) {
    if (poll.skipped)
        return std::nullopt;
    if (!poll.carriedOut)
        return false;
    return poll.learned.clockingsPending;
}
} // namespace

std::optional<QList<model::CommandCode>> repeatListCommands(const QString& list) {
    QList<model::CommandCode> commands;
    if (list.trimmed().isEmpty())
        return commands;
    for (const QString& element : list.split(u',')) {
        bool isNumber = false;
        const model::CommandCode command = element.trimmed().toShort(&isNumber);
        if (!isNumber)
            return std::nullopt;
        commands.append(command);
    }
    return commands;
}

RepeatSequenceRunner::RepeatSequenceRunner(state::AppContext& app, RepeatRunPort& port,
                                           AlarmNotification& alarm)
    : m_app(app), m_port(port), m_alarm(alarm), m_given(settings::programFilePath(GivenStoreFile)) {
}

void RepeatSequenceRunner::subRunContinuousSequence() {
    runSequence(RepeatKind::Continuous);
}

void RepeatSequenceRunner::subRunPeriodicSequence() {
    runSequence(RepeatKind::Periodic);
}

void RepeatSequenceRunner::subRunDailySequence() {
    runSequence(RepeatKind::Daily);
}

const QString& RepeatSequenceRunner::listOf(RepeatKind kind) const {
    const model::SettingsRecord& settings = m_app.settings;
    switch (kind) {
    case RepeatKind::Continuous:
        return settings.RepeatContinuousCommands;
    case RepeatKind::Periodic:
        return settings.RepeatOptions;
    case RepeatKind::Daily:
        break;
    }
    return settings.RepeatEvents;
}

void RepeatSequenceRunner::runSequence(RepeatKind kind) {
    // Nobody waits at the dashboard for a sequence: a failure met in it goes on to the other
    // clocks and steps, said in the logs and the alarm list, and never holds the schedule.
    const base::ScheduledWork unattended(m_app.flags);
    m_kind = kind;
    const qint32 total =
        m_port.allClocksChosen()
            ? qint32(std::count_if(m_app.ClockTable.cbegin(), m_app.ClockTable.cend(),
                                   [](const model::ClockRecord& clock) { return clock.Enabled; }))
            : 1;
    // A run-time failure skips the end steps but never leaves the buttons disabled or the
    // flash timer off.
    try {
        startRun(listOf(kind));
        bool reachedEveryClock = false;
        if (walkClocks(total, reachedEveryClock)) {
            if (reachedEveryClock && m_templatesStamp &&
                everyClockHasTemplates(m_app, m_given, *m_templatesStamp))
                keepTemplatesOnEveryClock(m_app, *m_templatesStamp);
            endRun();
        }
    } catch (const std::exception& error) {
        m_app.reporter.subReportError(false, u"frmComms"_s, textsOf(kind).procedure, QString(), 0,
                                      QString::fromLocal8Bit(error.what()));
    }
    restoreButtons();
    m_port.setFlashTimerRunning(true);
}

void RepeatSequenceRunner::startRun(const QString& list) {
    const bool continuous = m_kind == RepeatKind::Continuous;
    if (!continuous)
        m_port.setFlashTimerRunning(false);
    m_app.flags.StopRequested = false;
    m_app.run.RunErrorFlag = false;
    m_app.run.RunErrorList.clear();
    QStringList notices = std::exchange(m_app.UnseenStartNotices, {});
    // A clock line that cannot be read is said once per change: its clock is served by no run.
    if (m_saidUnreadableClockLines != m_app.UnreadableClockLines) {
        m_saidUnreadableClockLines = m_app.UnreadableClockLines;
        for (const QString& line : std::as_const(m_saidUnreadableClockLines)) {
            if (!notices.contains(line))
                notices << line;
        }
    }
    for (const QString& notice : std::as_const(notices)) {
        m_app.run.RunErrorList += notice + u"\r\n"_s;
        m_app.run.RunErrorFlag = true;
    }
    if (!continuous)
        m_app.run.BioUploadFailed = false;
    m_templatesStamp.reset();
    if (const QString failure = m_given.takeReadFailure(); !failure.isEmpty())
        m_app.reporter.subReportError(false, u"frmComms"_s, textsOf(m_kind).procedure, QString(),
                                      base::ErrorNumber::PathFileAccess, failure);
    m_port.subDisableMainButtons();
    m_port.showStopButton(true);
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, textsOf(m_kind).startLine);
    const std::optional<QList<model::CommandCode>> commands = repeatListCommands(list);
    if (!continuous && commands && commands->contains(Command::UploadTemplates)) {
        settings::blnGetEmployeeFile(m_app);
        settings::subCheckEmployeeImages(m_app);
    }
}

bool RepeatSequenceRunner::walkClocks(qint32 total, bool& reachedEveryClock) {
    const bool allClocks = m_port.allClocksChosen();
    qint32 reached = 0;
    for (qint16 clockIndex = 0; clockIndex < qint16(m_app.ClockTable.size()); ++clockIndex) {
        if (halted())
            return true;
        m_app.run.CurrentClockIndex = clockIndex;
        if (allClocks && m_app.ClockTable[size_t(clockIndex)].Enabled)
            ++reached;
        m_port.subUpdateProgress(QString(), clockIndex, reached, total);
        // A definitions update may reload the settings, lists included: read them afresh.
        timezone_update::subApplyWaitingTimeZoneUpdate(
            m_app, timezone_update::WaitingUpdateSave::WriteAndReadBack);
        if (!model::isClockIndex(m_app.ClockTable, clockIndex))
            break;
        const QString list = listOf(m_kind);
        const std::optional<QList<model::CommandCode>> commands = repeatListCommands(list);
        if (!commands) {
            m_app.reporter.subReportError(false, u"frmComms"_s, textsOf(m_kind).procedure,
                                          QString(), 0,
                                          u"The repeat list \""_s + list +
                                              u"\" holds an element that is no command number"_s);
            return false;
        }
        serveClock(clockIndex, *commands);
    }
    reachedEveryClock = true;
    return true;
}

// Only the clock's own poll of this visit tells what it holds and asks for: another clock's
// answer, or its own of an earlier visit, is never taken for it.
void RepeatSequenceRunner::serveClock(qint16 clockIndex,
                                      const QList<model::CommandCode>& commands) {
    m_polled.reset();
    for (const model::CommandCode command : commands) {
        if (halted())
            break;
        runElement(clockIndex, command);
    }
    if (m_polled)
        subRunBiometricFollowUps(m_app, m_port, m_kind, clockIndex, m_polled->learned);
}

// A hold (Settings, Exit, the re-sync pause) or STOP ends the walk: STOP ends the exchange under
// way, and no later clock or element may be asked anything once the user has stopped the run.
bool RepeatSequenceRunner::halted() const {
    return m_app.flags.RepeatOnHold || m_app.flags.StopRequested;
}

void RepeatSequenceRunner::runElement(qint16 clockIndex, model::CommandCode command) {
    // The waits of a command let events run; a settings reload may have shortened the table.
    if (!model::isClockIndex(m_app.ClockTable, clockIndex))
        return;
    const model::SettingsRecord& settings = m_app.settings;
    if (command == Command::DownloadWithClear && settings.ExportPathProblem) {
        // The progress line also goes to the audit log.
        state::subShowProgressInfo(
            m_app, u"!!!! Download Aborted: "_s + m_app.ExportPathWarningText + u" !!!!"_s, false);
        // The clock's payroll stops here as surely as at a save that failed.
        const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
        if (clock.Enabled)
            m_app.alarm.payrollFaults.note(clock, settings::strGetCommmandName(command),
                                           u"Download Aborted: "_s + m_app.ExportPathWarningText);
        command = Command::GetStatus;
    }
    if (settings.UpdateEmployeeTxtEnabled) {
        if (const std::optional<UploadRow> row = uploadRowOf(command)) {
            uploadIfChanged(clockIndex, *row);
            return;
        }
    }
    if (command == Command::UploadTemplates && m_kind != RepeatKind::Continuous) {
        distributeTemplates(clockIndex);
        return;
    }
    // Without a poll of its own, or where its family's poll cannot say, the clock downloads: a
    // poll that cannot say would otherwise keep the clock's clockings out of payroll for good.
    if (command == Command::DownloadWithClear && settings.PollGetClockingsEnabled && m_polled &&
        m_polled->clockingsHeld == false)
        return;
    runOnClock(clockIndex, command);
}

// Runs the command on the clock being served; a poll's answer replaces what the clock said
// before, and what a later command learned updates it.
model::CommandOutcome RepeatSequenceRunner::runOnClock(qint16 clockIndex,
                                                       model::CommandCode command) {
    const model::CommandOutcome outcome = m_port.subStartRepeatComms(clockIndex, command);
    if (command == Command::Poll)
        m_polled = PollAnswer{clockingsAnswer(outcome), outcome.learned};
    else if (m_polled)
        m_polled->learned.add(outcome.learned);
    return outcome;
}

std::optional<RepeatSequenceRunner::UploadRow>
RepeatSequenceRunner::uploadRowOf(model::CommandCode command) const {
    // SHIFTHARBOR takes its employees to the cloud from the employee files.
    if (command == Command::UploadEmployeesToCloud && m_kind != RepeatKind::Continuous &&
        isShiftHarbor(m_app.settings))
        return UploadRow{command, UploadFile::Employee, u"Repeat SHIFTHARBOR update requested"_s};
    // The command, its file and the file's name in the audit line.
    struct Row {
        model::CommandCode command;
        UploadFile file;
        QString name;
    };
    static const std::array<Row, 7> rows{{
        {Command::UploadEmployees, UploadFile::Employee, u"Employee.txt"_s},
        {Command::UploadEmployeesToCloud, UploadFile::EmployeesToCloud, u"EmployeesToCloud.txt"_s},
        {Command::UploadJobCostingsToCloud, UploadFile::JobCostingToCloud,
         u"JOBCostingToCloud.txt"_s},
        {Command::UploadJobs, UploadFile::JobCosting, u"JobCosting.txt"_s},
        {Command::UploadDepartments, UploadFile::Department, u"Department.txt"_s},
        {Command::UploadLevelMessages, UploadFile::LevelMessages, u"Level Messages.txt"_s},
        {Command::SetRelayEvents, UploadFile::Relay, u"Relay.txt"_s},
    }};
    for (const Row& row : rows) {
        if (row.command == command)
            return UploadRow{command, row.file, u"Repeat "_s + row.name + u" update requested"_s};
    }
    return std::nullopt;
}

// Each clock is offered a changed file until it takes it, and only then counts as given it; a
// file for the cloud account goes once, offered clock by clock until one takes it. A disabled
// clock is skipped by the engine and still owes the file.
void RepeatSequenceRunner::uploadIfChanged(qint16 clockIndex, const UploadRow& row) {
    const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
    if (!clock.Enabled)
        return;
    const UploadFileCheck check = m_triggers.check(
        row.file, m_app.settings, isCloudUpload(row.command) ? CloudAccount : receiverOf(clock));
    if (!check.changed || check.refusedBefore)
        return;
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, row.audit);
    const model::CommandOutcome outcome = runOnClock(clockIndex, row.command);
    if (outcome.owesNothing())
        keepGiven(check);
    else if (outcome.unsendable)
        m_triggers.noteRefused(check);
}

void RepeatSequenceRunner::keepGiven(const UploadFileCheck& check) {
    QString failure;
    if (!m_triggers.record(check, failure))
        m_app.reporter.subReportError(false, u"frmComms"_s, textsOf(m_kind).procedure, QString(),
                                      base::ErrorNumber::PathFileAccess, failure);
}

// The templates in BioImages go to each legacy clock that has not been given them yet (every
// time, unless uploads go only when changed); the run's end notes that every clock has them
// once every legacy clock of the table, a disabled one too, has been given them. They go as
// the command Upload Biometric Images, which is carried out only when the clock took every
// template: a clock passed over, though it owes the command nothing, is not given them.
void RepeatSequenceRunner::distributeTemplates(qint16 clockIndex) {
    const model::ClockRecord clock = m_app.ClockTable[size_t(clockIndex)];
    if (m_app.EmployeeTable.empty() || m_app.BioFileNames.isEmpty() || !clock.Enabled ||
        clock.DeviceFamily != model::DeviceFamily::Legacy)
        return;
    if (!m_templatesStamp)
        m_templatesStamp = templatesStamp(m_app);
    if (m_app.settings.UpdateEmployeeTxtEnabled &&
        clockHasTemplates(m_app, m_given, clock, *m_templatesStamp))
        return;
    if (runOnClock(clockIndex, Command::UploadTemplates).carriedOut)
        keepClockTemplates(m_app, m_given, clock, *m_templatesStamp);
}

void RepeatSequenceRunner::endRun() {
    const QString finish = textsOf(m_kind).finishLine;
    if (!finish.isEmpty())
        m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, finish);
    m_port.subUpdateProgress(u"Done"_s, 0, 1, 1);
    if (m_kind == RepeatKind::Daily && m_app.settings.MaintenanceOnExit)
        app::subStartQuickSystemMaintenance(m_app);
    m_alarm.subSequenceEndAlarm();
    if (m_kind != RepeatKind::Periodic)
        m_app.run.RunErrorFlag = false;
}

void RepeatSequenceRunner::restoreButtons() {
    m_port.showStopButton(false);
    if (m_kind == RepeatKind::Periodic)
        m_port.subResetStopButton();
    else
        m_port.subEnableMainButtons();
}

} // namespace kl::scheduler
