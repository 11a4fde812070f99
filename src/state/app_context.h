#pragma once

#include <optional>
#include <vector>

#include <QStringList>
#include <QTimer>

#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/message_log.h"
#include "base/open_form_register.h"
#include "base/progress_window.h"
#include "base/settings_events.h"
#include "base/status_lamps.h"
#include "model/alarm_state.h"
#include "model/clock_record.h"
#include "model/comms_run_state.h"
#include "model/data_records.h"
#include "model/employee_record.h"
#include "model/ext_db_settings.h"
#include "model/firmware_crc_info.h"
#include "model/key_material.h"
#include "model/mapped_employees.h"
#include "model/name_pair.h"
#include "model/r7_model_settings.h"
#include "model/r7_version_info.h"
#include "model/repeat_triggers.h"
#include "model/run_flags.h"
#include "model/saved_settings.h"
#include "model/settings_record.h"
#include "model/time_zone_record.h"
#include "platform/profile_files.h"
#include "state/run_gate.h"

namespace kl::state {

// The process-wide state of the program, owned in one place and handed by reference to the
// subsystems that need it. main() makes one; each test makes its own.
struct AppContext {
    AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    model::SettingsRecord settings;
    // Announcements of the settings cycle to the parts that react to a reload.
    base::SettingsEvents settingsEvents;
    // The external database and cloud link settings, with the worker's run state.
    model::ExtDbSettingsRecord ExtDbSettings;
    model::RunFlags flags;
    // One run or worker step at a time: every start asks it first (see RunGate).
    RunGate runGate;
    model::CommsRunState run;
    // The alarm mail's subject, body and Capped Mode state.
    model::AlarmState alarm;
    // What the dashboard's load and buttons hand to the repeat schedule.
    model::RepeatTriggers repeat;
    // The model, dealer and menu-access parameters of the R7-series and face-terminal
    // commands that take them.
    model::R7ModelSettings R7Model;
    // The last version read of an R7-series clock or a face terminal.
    model::R7VersionInfo R7Version;
    base::LogWriter log{settings};
    base::ErrorReporter reporter{log, settings, flags};
    base::MessageLog messageLog;
    base::OpenFormRegister openForms;
    base::StatusLamps lamps;
    // The dashboard's one-shot wait timer, the one subWaitTimer runs on.
    QTimer tmrWait;
    // Facts of the firmware image application.bin, kept for the R7-series notification.
    model::FirmwareCrcInfo FirmwareCrc;
    // The parsed INI files (KVDClock.ini and the files read beside it), reused while they
    // are unchanged on disk.
    platform::ProfileFiles profiles;
    // The scrambler key, the credential key and IV and the default secrets: the built-in
    // values until the key file has been read.
    model::KeyMaterial keys;
    // The configured clocks; ClockCount is its size. Rebuilt from [CLOCKS] by every load.
    std::vector<model::ClockRecord> ClockTable;
    // The time-zone profiles; clocks and the site name a profile by its position. Rebuilt from
    // [TIMEZONE_DETAILS] (or the built-in zones) by every settings load.
    std::vector<model::TimeZoneRecord> TimeZoneTable;
    // Set when the last settings load stopped reading [TIMEZONE_DETAILS] at a line it could
    // not read; the next save then keeps the lines after it instead of clearing the section.
    bool TimeZoneReadStoppedEarly = false;
    // Every clock's address and name, for the external database worker's PeopleSoft reads;
    // entries 0 to ClockGroupCount - 1 are valid. Filled by funcReadClockGroupFromKestrelink.
    std::vector<model::NamePair> ClockGroupList;
    qint32 ClockGroupCount = 0;
    // Set by a settings load that failed partway; a save refuses to run while it is set, so
    // a half-read file is never written back.
    bool SettingsLoadFailed = false;
    // The settings KVDClock.ini holds as this program last read or saved them; none before
    // either.
    std::optional<model::SavedSettings> SettingsInFile;
    // Whether KVDClock.ini, as this program last read or saved it, was laid out by this
    // version's save. A file it has not saved (a first start's default file, an older layout,
    // another program's) was not, and the next write-out lays it out whole though no setting
    // changed; one it saved was, and a write-out with no setting changed builds no text.
    bool SettingsFileLaidOut = false;
    // Set when the start read the settings, until the window's set-up takes them as read.
    bool SettingsReadAtStart = false;

    // The local data files in memory; each table's count is its size and every load
    // rebuilds it. Employee.txt (or an import converter) fills the employee table;
    // CurrentEmployee is the one profile in transfer to or from a clock.
    std::vector<model::EmployeeRecord> EmployeeTable;
    model::EmployeeRecord CurrentEmployee;
    // The employees of the last rostering import, archived ones included, for the cloud.
    std::vector<model::EmployeeRecord> CloudUploadEmployeeTable;
    // The employees with their payroll mapping as the RITEQ v2 export last loaded them, which
    // it uses again while Employee.txt and employee_mapping.txt stay unchanged on disk.
    model::MappedEmployees RiteqEmployees;
    // Bare file names of the template archive BioImages, in name order.
    QStringList BioFileNames;
    // The last upload file loaded: its lines in file order, then one empty record;
    // FileDetailsCount counts the lines. FileLoadError is 70 after a load refused because
    // another program held the file, else 0.
    std::vector<model::FileDetailsRecord> FileDetailsTable;
    qint32 FileDetailsCount = 0;
    qint32 FileLoadError = 0;
    std::vector<model::RegionRecord> RegionTable;
    // The jobs of the last job upload file, which the cloud service sends to cloud clocks;
    // JobCount is its size.
    std::vector<model::JobRecord> JobTable;
    std::vector<model::NamePair> ModelTable;
    std::vector<model::NamePair> DocumentTable;
    // The tooltip of the main window's export path warning: the last problem the export
    // folder check found. It keeps its text when a later check finds none.
    QString ExportPathWarningText;

    // What the start had to say before the settings were read (a program folder it repaired):
    // the audit log and a command-line run's run log carry it too.
    QStringList StartNotices;
    // What the last settings load found wrong in KVDClock.ini and read past (a clock line it
    // cannot read, a credential that does not decrypt), each also in the audit log: the start
    // says them among its notices.
    QStringList SettingsLoadNotices;
    // The [CLOCKS] lines of the last settings load that it could not read, each naming its key
    // and what is wrong: no run serves their clocks, and each run says so.
    QStringList UnreadableClockLines;
    // What the start had to say that nobody saw in a box (a dashboard left on its repeat
    // schedule): the first repeat sequence's alarm list carries it, and so the alarm mail.
    QStringList UnseenStartNotices;
    // What the start found of a save journal that keeps clockings from the payroll: one kept
    // for a file the replay cannot write now, or one set aside. Each is among the start's
    // notices too; a command-line run ends as one that kept clockings out of the payroll.
    QStringList SaveJournalFaults;

    // The reject file the database worker's load holds while its work file's removal waits (its
    // refused lines are kept, not yet taken as done); empty when it holds none. Apart from the
    // worker's settings, which a settings load replaces.
    QString RejectFileHeldByDatabaseWorker;

    // The folder of the user guide every window's help action opens a page of.
    QString HelpFilePath;
    // Set while the dashboard loads when it wrote the first-run settings file; start-up
    // consumes it to open the setup wizard.
    bool FirstRunPending = false;
    // Set when this run wrote KVDClock.ini because there was none: the setup wizard may then
    // replace its placeholder clock, and take the file away again when the user leaves it.
    bool SettingsFileCreatedThisRun = false;
    // The progress line deferProgressInfo() left to show.
    std::optional<QString> dueProgressInfo;

    // The shared progress window: frmProgress once the window layer installs it, until then
    // a stand-in that shows nothing.
    base::ProgressWindow& progressWindow() const { return *m_progressWindow; }
    // Installs `window` (not owned); nullptr goes back to the stand-in.
    void setProgressWindow(base::ProgressWindow* window);

private:
    base::NoProgressWindow m_noProgressWindow;
    base::ProgressWindow* m_progressWindow = &m_noProgressWindow;
};

// The dashboard's progress line: to the audit log (marked "****CLOCK RESPONSE****" when it
// is a clock's reply) and, with the time, at the top of the message log; then lets pending
// events run, so timers and clicks may act between two lines of a long command.
void subShowProgressInfo(AppContext& app, const QString& text, bool clockResponse);

// The same progress line, shown a little later: at the next showDueProgressInfo(), or before
// the next progress line. A download's line for a reply is shown while it waits for the clock
// to work out its next reply. With the audit log on it is shown at once, keeping its place
// among the audit lines.
void deferProgressInfo(AppContext& app, const QString& text);
// Shows the line deferProgressInfo() left, if any, and then lets pending events run unless
// they ran within the last few milliseconds.
void showDueProgressInfo(AppContext& app);

} // namespace kl::state
