#pragma once

#include <deque>
#include <utility>
#include <vector>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/legacy_family_branch.h"
#include "legacy/commands/template_push.h"
#include "legacy/link/legacy_link.h"
#include "legacy/link/settings_clock_table.h"
#include "model/ext_db_settings.h"
#include "platform/clock.h"
#include "settings/clock_files.h"
#include "support/fake_run_session.h"
#include "support/folder_clocking_store.h"
#include "support/legacy_clock_sim.h"
#include "support/legacy_network_clock.h"
#include "support/legacy_site_settings.h"
#include "support/melbourne_zone.h"
#include "support/pinned_clock.h"
#include "support/qt_text_printers.h"
#include "support/recording_result_files.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// The words "; the download read <lines> clocking lines" of a download the end rule ended, and
// the lines; empty and -1 when `reason` has none.
inline std::pair<QString, qint64> linesReadIn(const QString& reason) {
    const QRegularExpressionMatch read =
        QRegularExpression("; the download read (\\d+) clocking lines").match(reason);
    if (!read.hasMatch())
        return {{}, -1};
    return {read.captured(0), read.captured(1).toLongLong()};
}

// The legacy link's lines said where the command's own are: to the reporter of the session in
// hand, in the order they come, a deferred one once it is shown. Lines said while a command's
// payload is built, before its session is made, go to that session's reporter first.
class SessionLinkProgress final : public legacy::link::LinkProgress {
public:
    // Lines from here on wait for the next session.
    void detach() {
        showDue();
        m_reporter = nullptr;
    }
    void follow(RecordingReporter& reporter) {
        showDue();
        m_reporter = &reporter;
        m_reporter->progressLines += std::exchange(m_early, QStringList());
    }
    void show(const QString& line) override {
        showDue();
        if (m_reporter)
            m_reporter->progress(line);
        else
            m_early << line;
    }
    void defer(const QString& line) override {
        showDue();
        m_due = line;
    }
    void showDue() override {
        if (!m_due.isEmpty())
            show(std::exchange(m_due, QString()));
    }

private:
    RecordingReporter* m_reporter = nullptr;
    QStringList m_early;
    QString m_due;
};

// Every family served as a legacy clock: a request another family hands over reaches the legacy
// branch.
class LegacyFamilyOnly final : public command_run::FamilyBranches {
public:
    explicit LegacyFamilyOnly(command_run::FamilyBranch& legacy) : m_legacy(legacy) {}
    command_run::FamilyBranch& branchOf(model::DeviceFamily) override { return m_legacy; }

private:
    command_run::FamilyBranch& m_legacy;
};

// The legacy family's branch and its link, wired as the program wires them but over fakes of
// what the program lends a family, against the legacy clock simulator: settings of the test's
// own (the "data" folder of a program folder of its own is export destination 0, the audit log
// on, the local zone Melbourne, whose season runs from 06-Oct-2024 to 06-Apr-2025), the
// program's data in memory and a clocking store in a folder of its own. Each command runs in a
// run session of its own, as the per-clock dispatch makes one.
class LegacyBranchTest : public ::testing::Test {
protected:
    LegacyBranchTest() {
        QDir().mkpath(folder.filePath("data"));
        useLegacySiteSettings(services.settings, folder.filePath("data"));
        services.timeZones.push_back(melbourneZone());
    }

    bool startSim(const QByteArray& scenario) {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.errorText().toStdString();
            return false;
        }
        for (model::ClockRecord& clock : clockTable)
            clock.RemotePort = QString::number(sim.port());
        return true;
    }

    // A legacy clock on the network at the simulator's port, site "1".
    void addClock(const QString& clockNumber) {
        clockTable.push_back(legacyNetworkClock(sim.port(), clockNumber));
    }

    // A session for `command` on the clock at `clockIndex`, as the per-clock dispatch makes
    // one: with the payload the command's catalogue row builds from `inputs`.
    FakeRunSession& session(model::CommandCode command, qint16 clockIndex = 0) {
        command_run::CommandInputs commandInputs = inputs;
        model::ClockFindings built;
        progress.detach();
        const QString label = clockIndex < qint16(clockTable.size())
                                  ? clockTable[size_t(clockIndex)].SiteNumber + '.' +
                                        clockTable[size_t(clockIndex)].ClockNumber
                                  : QString();
        commandInputs.payload = details.strGetExtraDetails(command, commandInputs, label, built);
        return sessionWith(command, std::move(commandInputs), clockIndex);
    }
    // A session for the upload `command` that carries `lines` (each ending CR LF) to the
    // clock at `clockIndex`, as the upload pass gathers a records file's lines for it.
    FakeRunSession& linesSession(model::CommandCode command, const QString& lines,
                                 qint16 clockIndex = 0) {
        command_run::CommandInputs commandInputs = inputs;
        commandInputs.payload = lines;
        commandInputs.recordsFileMode = true;
        progress.detach();
        return sessionWith(command, std::move(commandInputs), clockIndex);
    }
    // Hands `made` to the legacy branch while the run is busy, its lines said where the
    // session's are.
    model::CommandOutcome run(FakeRunSession& made) {
        progress.follow(made.reporter());
        services.flags.CommsBusy = true;
        return branch.sendCommand(*made);
    }
    model::CommandOutcome run(model::CommandCode command, qint16 clockIndex = 0) {
        return run(session(command, clockIndex));
    }

    // The session for `command` with `commandInputs`, its lines said where the session's are.
    FakeRunSession& sessionWith(model::CommandCode command,
                                command_run::CommandInputs commandInputs, qint16 clockIndex) {
        FakeRunSession& made = sessions.emplace_back(services, clockTable, clockIndex, command,
                                                     std::move(commandInputs));
        progress.follow(made.reporter());
        return made;
    }

    // The settings file kept for the clock at `address` ("0001-0002").
    static QString clockSettingsPath(const QString& address) {
        return settings::clockSettingsFolder() + "/Clock" + address + ".ini";
    }

    // From here on the pinned clock moves an hour on with every reply the clock sends.
    void anHourPerReply() {
        QObject::connect(&details, &legacy::commands::DetailsDispatch::replyReceived,
                         [this] { pinned.advance(std::chrono::hours(1)); });
    }
    // The pinned clock moves on to `moment`.
    void moveClockTo(const QDateTime& moment) {
        pinned.advance(std::chrono::milliseconds(platform::Clock::nowUtc().msecsTo(moment)));
    }

    // The progress lines the latest run said, in order, and those about clocks.
    QStringList progressLines() {
        return sessions.empty() ? QStringList() : sessions.back().reporter().progressLines;
    }
    QStringList clockLines() { return progressLines().filter(QRegularExpression("^Clock # ")); }
    // The clockings the downloads saved, one a line, in order.
    qsizetype exportedCount() const { return clockings.exportedLines().size(); }
    QString exportedText() const { return clockings.exportedLines().join('\n'); }
    // The frames the clock received, as "<site>.<clock> <code> <data>".
    QStringList received() const { return sim.frameTexts(); }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    StandaloneFamilyServices services;
    std::vector<model::ClockRecord> clockTable;
    model::ExtDbSettingsRecord extDb;
    // What the program sets for the commands run next.
    command_run::CommandInputs inputs;
    // The sessions of the commands run, oldest first.
    std::deque<FakeRunSession> sessions;
    QTemporaryDir storeFolder;
    // Where downloads keep clockings.
    FolderClockingStore clockings{storeFolder.path()};
    LegacyClockSim sim;
    RecordingResultFiles resultFiles;
    SessionLinkProgress progress;
    legacy::link::SettingsClockTable clocks{clockTable, extDb, services.errors};
    legacy::commands::DetailsDispatch details{{services.services(), progress}};

    LegacyFamilyOnly families{branch};
    legacy::link::LegacyLink legacyLink{services.services(),
                                        services.flags,
                                        progress,
                                        clocks,
                                        command_run::CancelToken(services.flags),
                                        details,
                                        families,
                                        resultFiles};
    legacy::commands::LegacyTemplatePush push{services.services(), clocks};
    legacy::commands::LegacyFamilyBranch branch{services.services(), clockings,
                                                legacyLink.exchange(), details, push};
};

} // namespace kl::test
