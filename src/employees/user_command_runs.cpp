/*
 * Carries out the employee screen's template actions (deleting, retrieving, sending, and
 * activating or suspending templates) across the checked time clocks and checked users. Every
 * action keeps one order: refuse when the run gate is held or nothing is selected, hold the gate
 * for the whole run, clear the stop flag, build a Run through start, visit the clocks and users,
 * then close with finish and its report. Each clock command goes through the injected runCommand
 * callback; parameters reach it and results come back through the shared app.run state and
 * CurrentEmployee, so each step sets those fields right before the call and reads them right
 * after.
 */
#include "employees/user_command_runs.h"

#include <QDir>
#include <QFile>

#include "base/dashboard_message_box.h"
#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "employees/user_list_rules.h"
#include "model/command_code.h"
#include "settings/bio_file_names.h"
#include "settings/template_files.h"
#include "state/app_context.h"

namespace kl::employees {

using namespace Qt::StringLiterals;
namespace Command = model::Command;
namespace Style = platform::MsgBoxStyle;

namespace {

const QString Crlf = u"\r\n"_s;
const QString PleaseWait = u"Please wait...."_s;
const QString ModuleName = u"frmEmployees"_s;

QString withReport(const QString& message, const QString& report) {
    return report.isEmpty() ? message : message + Crlf + Crlf + report;
}

QString clockLine(const model::ClockRecord& clock, const QString& outcome) {
    return u"Clock ("_s + clock.ClockName + u") "_s + outcome + Crlf;
}

} // namespace

// State of one action: caption and procedure name for progress and error reports, the clock
// indexes and users it serves, the progress counter against its total, and the report text shown
// at the end.
struct UserCommandRuns::Run {
    Run(QString runCaption, QString runProcedure)
        : caption(std::move(runCaption)), procedure(std::move(runProcedure)) {}

    QString caption;
    QString procedure;
    std::vector<qint16> clocks;
    // Row in the employee table and user number of each checked user the run serves.
    std::vector<std::pair<qint32, qint32>> users;
    // total is clocks times users, the number of pairs forEachPair can visit; counter counts the
    // pairs or sends started so far.
    qint32 total = 0;
    qint32 counter = 0;
    QString report;
};

UserCommandRuns::UserCommandRuns(state::AppContext& app, SingleCommandRun runCommand)
    : m_app(app), m_runCommand(std::move(runCommand)) {}

bool UserCommandRuns::stopped() const {
    return m_app.flags.StopRequested;
}

QString UserCommandRuns::userTopic(qint32 user) const {
    const model::EmployeeRecord& row = m_app.EmployeeTable[size_t(user)];
    return row.Name + u" ID:"_s + row.CardId;
}

// Only rows that are both Selected and Enabled count; the index is bounded by the shorter of the
// selection and the clock table, so selection rows past the end of the table add nothing.
std::vector<qint16> UserCommandRuns::checkedClocks(const UserRunSelection& selection) const {
    std::vector<qint16> clocks;
    const qsizetype count = std::min(selection.clocks.size(), m_app.ClockTable.size());
    for (qsizetype i = 0; i < count; ++i)
        if (selection.clocks[size_t(i)].Selected && selection.clocks[size_t(i)].Enabled)
            clocks.push_back(qint16(i));
    return clocks;
}

// A checked user whose card id yields no template user id is left out of every command and named
// in the report instead, so the run still goes on for the other users.
std::vector<std::pair<qint32, qint32>> UserCommandRuns::checkedUsers(QString& report) const {
    std::vector<std::pair<qint32, qint32>> users;
    for (qsizetype row = 0; row < qsizetype(m_app.EmployeeTable.size()); ++row) {
        const model::EmployeeRecord& user = m_app.EmployeeTable[size_t(row)];
        if (!user.Selected)
            continue;
        if (const std::optional<qint32> id = templateUserIdOf(user.CardId))
            users.emplace_back(qint32(row), *id);
        else
            report += userTopic(qint32(row)) +
                      u" skipped: the card number is not a user number of up to 10 digits"_s + Crlf;
    }
    return users;
}

// The checks every run makes before it starts; the template folder is made when missing.
bool UserCommandRuns::start(Run& run, const UserRunSelection& selection) {
    run.clocks = checkedClocks(selection);
    run.users = checkedUsers(run.report);
    // Computed from the filtered lists, so skipped users and unchecked or disabled clocks do not
    // count; 2 clocks and 3 usable users give 6.
    run.total = qint32(run.clocks.size() * run.users.size());
    QString failure;
    // When the folder cannot be made, the error is reported and false returned before any progress
    // window opens; callers then return without calling finish.
    if (!base::subCreateFolder(settings::bioImagesFolder(m_app.settings), failure)) {
        m_app.reporter.subReportError(false, ModuleName, run.procedure, QString(),
                                      base::ErrorNumber::PathNotFound, failure);
        return false;
    }
    base::ProgressWindow& window = m_app.progressWindow();
    window.subFormStartProgress(run.caption, PleaseWait, QString(), true, true, u"SMALL"_s);
    window.subFormProgressUpdate(run.caption, PleaseWait, QString(), true, true, run.total, 0);
    return true;
}

void UserCommandRuns::progress(const Run& run, const QString& caption, const QString& topic,
                               const QString& info) const {
    m_app.progressWindow().subFormProgressUpdate(caption, topic, info, true, true, run.total,
                                                 run.counter);
}

// Closes the progress window and shows the message, adding a note when the stop flag is set, so a
// cancelled run says it ended early.
void UserCommandRuns::finish(const QString& message, const QString& title) {
    m_app.progressWindow().subFormCloseProgress();
    const QString ending =
        stopped() ? Crlf + Crlf + u"Stopped before the end: Cancel was pressed."_s : QString();
    base::MsgBox(m_app.flags, message + ending, Style::Information, title);
}

template <typename Visit>
void UserCommandRuns::forEachPair(Run& run, const UserRunSelection& selection, Visit visit) {
    for (const qint16 clock : run.clocks) {
        for (const auto& [user, userId] : run.users) {
            if (stopped())
                return;
            ++run.counter;
            visit(Pair{clock, user, userId}, selection.clocks[size_t(clock)]);
        }
    }
}

namespace {

bool selectionMade(state::AppContext& app, const UserRunSelection& selection) {
    if (anyUserChecked(app.EmployeeTable) && anyEnabledClockChecked(selection.clocks))
        return true;
    base::MsgBox(app.flags, u"At least one Employee and one TimeClock needs to be select"_s,
                 Style::Information, u"Selection Required!"_s);
    return false;
}

bool answeredYes(state::AppContext& app, const QString& prompt, int style, const QString& title) {
    return base::MsgBox(app.flags, prompt, style, title) == platform::MsgBoxAnswer::Yes;
}

} // namespace

bool UserCommandRuns::cmdDeleteSelectedImages_Click(const UserRunSelection& selection) {
    // Refused inside a run or a worker step, before STOP is touched; held for the whole run.
    if (m_app.runGate.refusesStart() || !selectionMade(m_app, selection))
        return false;
    const state::RunGate::Hold hold(m_app.runGate);
    // Cleared only once the gate is held, so a stop left set by an earlier run does not end this
    // one at its first pair.
    m_app.flags.StopRequested = false;
    // Any answer but Yes to either question ends the action before any clock is contacted.
    if (!answeredYes(m_app, u"Sure you want to delete selected Employee Images?"_s,
                     Style::YesNoCancel | Style::Information, u"Delete Images"_s) ||
        !answeredYes(m_app,
                     u"LAST WARNING, Employee images are about to be deleted!"_s + Crlf + Crlf +
                         u"Continue to delete?"_s,
                     Style::YesNoCancel | Style::Exclamation, u"Delete Images Last WARNING"_s))
        return false;
    Run run(u"Deleting Images"_s, u"cmdDeleteSelectedImages_Click"_s);
    if (!start(run, selection))
        return false;
    // Sized by the whole employee table and indexed by row. A user stays confirmed only while
    // every visited clock deletes the template; a clock that reports no template for the user also
    // clears it, because deleteOnClock then leaves deleted false.
    std::vector<bool> confirmed(m_app.EmployeeTable.size(), true);
    forEachPair(run, selection, [&](const Pair& pair, const model::ClockRecord&) {
        progress(run, run.caption, u"Removing "_s + userTopic(pair.user),
                 u"Deleting the template(s) on the time clock"_s);
        bool deleted = false;
        deleteOnClock(pair, deleted);
        if (!deleted)
            confirmed[size_t(pair.user)] = false;
    });
    m_app.progressWindow().subFormCloseProgress();

    // The archive may be the only copy of a template: it goes only for users every clock
    // confirmed, never after STOP, and only when the user says so.
    std::vector<qint32> deletable;
    const QStringList names =
        QDir(settings::bioImagesFolder(m_app.settings)).entryList(QDir::Files);
    // Users with no local template files are passed over silently; each of the others is either
    // listed for deletion or named in the report.
    for (const auto& [user, userId] : run.users) {
        if (userTemplateFiles(names, m_app.EmployeeTable[size_t(user)].CardId).isEmpty())
            continue;
        if (confirmed[size_t(user)] && !stopped())
            deletable.push_back(user);
        else
            run.report += userTopic(user) +
                          u": local template files kept, the delete was not confirmed by every "
                          u"time clock"_s +
                          Crlf;
    }
    if (!deletable.empty() &&
        answeredYes(
            m_app,
            u"The time clocks deleted the templates of %1 user(s)."_s.arg(deletable.size()) + Crlf +
                Crlf + u"Delete their local template files too?"_s,
            Style::YesNo | Style::Question, u"Delete Images"_s))
        deleteLocalFiles(deletable);
    // Runs after any local deletion, so the check sees the folder as it now is.
    settings::subCheckEmployeeImages(m_app);
    finish(withReport(u"Delete Template(s) Done"_s, run.report), u"Delete Template(s)"_s);
    return true;
}

void UserCommandRuns::deleteOnClock(const Pair& pair, bool& confirmed) {
    model::CommsRunState& run = m_app.run;
    // Cleared before asking, so a 1 left by an earlier pair cannot make this clock look as if it
    // holds the template.
    run.TemplateAvailable = 0;
    run.TemplateUserId = pair.userId;
    m_app.CurrentEmployee.CardId = m_app.EmployeeTable[size_t(pair.user)].CardId;
    // The request's own result is not used; only TemplateAvailable decides whether a delete
    // follows.
    m_runCommand(pair.clock, Command::RequestTemplateAvailable, pair.user);
    if (run.TemplateAvailable != 1)
        return;
    // confirmed becomes the command's accepted flag; when the clock reports no template, it keeps
    // the value the caller set.
    confirmed = m_runCommand(pair.clock, Command::DeleteTemplate, pair.user).accepted;
}

void UserCommandRuns::deleteLocalFiles(const std::vector<qint32>& users) {
    const QDir folder(settings::bioImagesFolder(m_app.settings));
    const QStringList names = folder.entryList(QDir::Files);
    for (const qint32 user : users) {
        for (const QString& name :
             userTemplateFiles(names, m_app.EmployeeTable[size_t(user)].CardId)) {
            // A file that cannot be removed is reported, and the remaining files are still tried.
            if (!QFile::remove(folder.filePath(name)))
                m_app.reporter.subReportError(false, ModuleName, u"deleteLocalFiles"_s, QString(),
                                              base::ErrorNumber::PathFileAccess,
                                              u"Template file could not be deleted: "_s + name);
        }
    }
}

bool UserCommandRuns::cmdGetSelectedImages_Click(const UserRunSelection& selection) {
    if (m_app.runGate.refusesStart() || !selectionMade(m_app, selection))
        return false;
    const state::RunGate::Hold hold(m_app.runGate);
    m_app.flags.StopRequested = false;
    Run run(u"Retrieve Template(s)"_s, u"cmdGetSelectedImages_Click"_s);
    if (!start(run, selection))
        return false;
    forEachPair(run, selection, [&](const Pair& pair, const model::ClockRecord& clock) {
        getFromClock(run, pair, clock);
    });
    settings::subCheckEmployeeImages(m_app);
    finish(withReport(u"Retrieve Template(s) Done!"_s, run.report), u"Retrieve Template(s)"_s);
    return true;
}

void UserCommandRuns::getFromClock(Run& run, const Pair& pair, const model::ClockRecord& clock) {
    model::CommsRunState& state = m_app.run;
    model::EmployeeRecord& current = m_app.CurrentEmployee;
    progress(run, run.caption, userTopic(pair.user), u"Request Template Information"_s);
    // Both are cleared so that values from the previous pair cannot be read as this clock's
    // answer.
    state.TemplateCount = 0;
    state.TemplateAvailable = 0;
    state.TemplateUserId = pair.userId;
    current.CardId = m_app.EmployeeTable[size_t(pair.user)].CardId;
    if (clock.DeviceFamily == model::DeviceFamily::R7) {
        // The clock keeps one profile per user: it is fetched once, when there is one.
        current.Pin.clear();
        current.SpecialUser = false;
        current.Ansi378PlusCount = 0;
        m_runCommand(pair.clock, Command::TemplateInformation, 0);
        const bool hasProfile =
            !current.Pin.isEmpty() || current.Ansi378PlusCount > 0 || current.SpecialUser;
        if (hasProfile && state.TemplateAvailable == 1)
            m_runCommand(pair.clock, Command::DownloadTemplates, pair.user);
        return;
    }
    m_runCommand(pair.clock, Command::TemplateInformation, 0);
    if (state.TemplateAvailable != 1)
        return;
    // Copied before the loop, so the count set by TemplateInformation bounds the downloads; each
    // download reads TemplateIndex, and the stop flag is checked between templates.
    const qint16 count = state.TemplateCount;
    for (qint16 index = 0; index < count && !stopped(); ++index) {
        progress(run, run.caption, userTopic(pair.user),
                 u"Retrieving template %1 of %2"_s.arg(index + 1).arg(count));
        state.TemplateIndex = index;
        m_runCommand(pair.clock, Command::DownloadTemplates, pair.user);
    }
}

bool UserCommandRuns::cmdSendSelectedImages_Click(const UserRunSelection& selection) {
    if (m_app.runGate.refusesStart() || !selectionMade(m_app, selection))
        return false;
    const state::RunGate::Hold hold(m_app.runGate);
    m_app.flags.StopRequested = false;
    Run run(u"Sending profiles"_s, u"cmdSendSelectedImages_Click"_s);
    if (!start(run, selection))
        return false;
    // Sending goes clock by clock through sendToClock rather than forEachPair, so counter rises
    // only for users who have templates and can end below total.
    for (const qint16 clock : run.clocks) {
        if (stopped())
            break;
        sendToClock(run, clock, selection.clocks[size_t(clock)]);
    }
    settings::subCheckEmployeeImages(m_app);
    // Unlike the other actions, which use withReport, this one appends the report even when it is
    // empty.
    finish(u"Sending profiles completed!"_s + Crlf + Crlf + run.report, u"Send profiles"_s);
    return true;
}

void UserCommandRuns::sendToClock(Run& run, qint16 clockIndex, const model::ClockRecord& clock) {
    model::CommsRunState& state = m_app.run;
    switch (clock.DeviceFamily) {
    case model::DeviceFamily::Legacy:
    case model::DeviceFamily::R7:
        // Only these two families are polled; a clock that cannot be polled gets a failure line
        // and no upload. The template format below is read from the shared state after a
        // successful poll.
        if (m_runCommand(clockIndex, Command::Poll, 0).carriedOut)
            break;
        run.report += clockLine(clock, u"failed to communicate!"_s);
        return;
    case model::DeviceFamily::ZkTeco:
    case model::DeviceFamily::Cloud:
        run.report += clockLine(clock, u"skipped, not supported!"_s);
        return;
    default:
        run.report += clockLine(clock, u"not supported!"_s);
        return;
    }
    // ANSI378+ sends one profile per user, ANSI378 sends each of Ansi378Count templates, and an
    // empty format sends each of ImageCount templates; any other format sends nothing and the
    // report reads "0 of 0 sent".
    const QString format = state.TemplateType;
    const bool profiles = format.compare(u"ANSI378+"_s, Qt::CaseInsensitive) == 0;
    const bool ansi378 = format.compare(u"ANSI378"_s, Qt::CaseInsensitive) == 0;
    const QString caption = u"Sending profiles to Clock ("_s + clock.ClockName + u')';
    qint32 users = 0;
    qint32 sent = 0;
    if (profiles || ansi378 || format.isEmpty()) {
        for (const auto& [user, userId] : run.users) {
            if (stopped())
                break;
            const model::EmployeeRecord& row = m_app.EmployeeTable[size_t(user)];
            const qint32 count =
                profiles ? row.Ansi378PlusCount : (ansi378 ? row.Ansi378Count : row.ImageCount);
            // Users with no templates in the chosen format are neither counted nor sent.
            if (count <= 0)
                continue;
            ++users;
            ++run.counter;
            state.TemplateUserId = userId;
            m_app.CurrentEmployee.CardId = row.CardId;
            bool acknowledged = true;
            if (profiles) {
                state.TemplateIndex = 0;
                state.TemplateAvailable = 0;
                progress(run, caption, userTopic(user),
                         u"Sending template 1 of %1"_s.arg(row.Ansi378PlusCount));
                // A profile counts as sent when the command was carried out, whereas the separate
                // templates below each need accepted.
                acknowledged = m_runCommand(clockIndex, Command::UploadTemplate, user).carriedOut;
            } else {
                state.TemplateCount = qint16(count);
                // Every template is sent even after one is refused; the user counts as sent only
                // when all were accepted. The stop flag is checked per user, not per template.
                for (qint16 index = 0; index < count; ++index) {
                    state.TemplateIndex = index;
                    state.TemplateAvailable = 0;
                    progress(run, caption, userTopic(user),
                             u"Sending template %1 of %2"_s.arg(index + 1).arg(count));
                    const bool taken =
                        m_runCommand(clockIndex, Command::UploadTemplate, user).accepted;
                    acknowledged = acknowledged && taken;
                }
            }
            if (acknowledged)
                ++sent;
        }
    }
    // For example, 3 users with templates, of whom 2 were fully acknowledged, give "Clock (name) 2
    // of 3 sent".
    run.report += clockLine(clock, u"%1 of %2 sent"_s.arg(sent).arg(users));
}

bool UserCommandRuns::cmdSetSelectedImagesActive_Click(const UserRunSelection& selection) {
    return setStatus(selection, true);
}

bool UserCommandRuns::cmdSetSelectedImagesToInactive_Click(const UserRunSelection& selection) {
    return setStatus(selection, false);
}

bool UserCommandRuns::setStatus(const UserRunSelection& selection, bool active) {
    if (m_app.runGate.refusesStart() || !selectionMade(m_app, selection))
        return false;
    const state::RunGate::Hold hold(m_app.runGate);
    m_app.flags.StopRequested = false;
    Run run(active ? u"Setting User(s) to Active"_s : u"Setting User(s) to Suspended"_s,
            active ? u"cmdSetSelectedImagesActive_Click"_s
                   : u"cmdSetSelectedImagesToInactive_Click"_s);
    if (!start(run, selection))
        return false;
    forEachPair(run, selection, [&](const Pair& pair, const model::ClockRecord&) {
        progress(run, run.caption,
                 u"Setting "_s + userTopic(pair.user) +
                     (active ? u" to ACTIVE"_s : u" to SUSPENDED"_s),
                 active ? u"Set to Active"_s : u"Set to Suspended"_s);
        m_app.run.TemplateAvailable = 0;
        // Set on the row before each clock's command and left there afterwards, "1" for active and
        // "0" for suspended, whatever the clock answers.
        m_app.EmployeeTable[size_t(pair.user)].Status = active ? u"1"_s : u"0"_s;
        m_app.run.TemplateUserId = pair.userId;
        m_runCommand(pair.clock, Command::SetTemplateStatus, pair.user);
    });
    finish(withReport(active ? u"User Activation Done!"_s : u"User Suspension Done!"_s, run.report),
           active ? u"Activate Template(s)"_s : u"Suspend Template(s)"_s);
    return true;
}

} // namespace kl::employees
