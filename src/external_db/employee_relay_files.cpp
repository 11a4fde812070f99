/*
 * Turns the external database's relay times and employees into the clocks' upload files, one step
 * per call from the Get Clockers machine. The read methods fill m_relayTimes and m_employees
 * through selectRows on the shared DatabaseLink. The clear-out methods remove or copy the work
 * files, and the write methods build comma lines through uploadField and writeLines. The rename
 * methods then move each work file over its upload file. Every removal, write and rename first
 * passes mayReplace, and refusals are logged once per path through m_refused until accept clears
 * it.
 */
#include "external_db/employee_relay_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "base/value_helpers.h"
#include "external_db/database_link.h"
#include "external_db/integration_mode.h"
#include "external_db/worker_logs.h"
#include "platform/atomic_file.h"
#include "platform/file_in_use.h"
#include "platform/own_file.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

namespace {

const QString EmployeeFile = u"Employee.txt"_s;
const QString EmployeeWorkFile = u"EmployeeTemp.txt"_s;
const QString RelayFile = u"Relay.txt"_s;
const QString RelayWorkFile = u"RelayTemp.txt"_s;
// Clock field of every employee line read from tblEmployees.
const QString EveryClock = u"****.****"_s;

// Ordered by clock, then minutes, so each clock's relay times reach the file in time order; the
// day, type, state and channel columns are read by name from the star.
const QString RelayQuery = u"SELECT * FROM tblRelayTimes\r\n"
                           " WHERE strStatus = 'A'\r\n"
                           " ORDER BY strClockNum, intRelayTimeInMins\r\n"_s;
const QString EmployeeQuery =
    u"SELECT strEmpCardNum,strEmployeeMessage,strEmpName FROM tblEmployees\r\n"
    " WHERE strStatus = 'A'\r\n"_s;

// The order sets the digit order of DayFlags: a row set only on Monday and Friday gives 0100010.
const char* const DayColumns[] = {"strSunday",   "strMonday", "strTuesday", "strWednesday",
                                  "strThursday", "strFriday", "strSaturday"};

// A NULL column yields an empty string.
QString textOf(const platform::db::DbRow& row, const char* column) {
    return row.isNull(QLatin1StringView(column)) ? QString()
                                                 : row.value(QLatin1StringView(column)).toString();
}

// Pads to two digits, for example 7 gives 07.
QString twoDigits(qint32 value) {
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

QString employeeLine(const QString& clock, const QString& card, const QString& name,
                     const QString& message) {
    // Every field passes uploadField, so database text cannot add a field or a line. The message
    // is appended only when it is not empty, so a line has three or four fields.
    QString line = uploadField(clock) + u',' + uploadField(card) + u',' + uploadField(name);
    if (!message.isEmpty())
        line += u',' + uploadField(message);
    return line;
}

} // namespace

QString uploadField(const QString& text) {
    QString field = text;
    // Each character is replaced in place, so the length is kept: "Smith, J" becomes "Smith  J".
    for (QChar& c : field) {
        if (c == u',' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return field;
}

EmployeeRelayFiles::EmployeeRelayFiles(state::AppContext& app, DatabaseLink& link, WorkerLogs& logs)
    : m_app(app), m_link(link), m_logs(logs) {}

bool EmployeeRelayFiles::funcReadTempovantHooters() {
    const QString procedure = u"funcReadTempovantHooters()"_s;
    // Cleared first, so a failed query leaves an empty list rather than the previous run's.
    m_relayTimes.clear();
    QList<platform::db::DbRow> rows;
    if (!selectRows(RelayQuery, procedure, rows))
        return false;
    const bool v3 =
        integrationModeOf(m_app.ExtDbSettings.ConnectionType) == IntegrationMode::TempovantV3;
    for (const platform::db::DbRow& row : rows) {
        const QString clock = textOf(row, "strClockNum");
        const qint32 minutes = row.value(u"intRelayTimeInMins"_s).toInt();
        // The null test is needed beside the range test because a null reads as 0 through toInt,
        // which would pass as midnight. For example, 1440 and -5 are skipped with a log line,
        // while 0 to 1439 pass.
        if (row.isNull(u"intRelayTimeInMins"_s) || minutes < 0 || minutes >= MinutesPerDay) {
            m_logs.getClockersAudit(u"Relay time of clock "_s + clock + u" left out: "_s +
                                    textOf(row, "intRelayTimeInMins") +
                                    u" minutes is no time of the day"_s);
            continue;
        }
        // Unlike a bad time, a missing duration, or in V3 a missing channel, fails the whole read.
        if (row.isNull(u"bytRelayDuration"_s) || (v3 && row.isNull(u"bytRelayChannel"_s))) {
            m_logs.reportError(procedure, u"A relay time of clock "_s + clock +
                                              u" has no duration or channel"_s);
            return false;
        }
        RelayTimeRecord record;
        record.ClockId = clock;
        // For example, 545 minutes gives 09 and 05, so the time is 0905.
        record.TimeHHMM = twoDigits(minutes / 60) + twoDigits(minutes % 60);
        for (const char* day : DayColumns)
            record.DayFlags += base::blnStrToBool(textOf(row, day)) ? u'1' : u'0';
        // Outside V3 the type and channel are fixed at M and 1.
        record.RelayType = v3 ? textOf(row, "strType") : u"M"_s;
        record.Channel = v3 ? textOf(row, "bytRelayChannel") : u"1"_s;
        // A 0 is put in front, so a duration of 5 gives 05. For a V3 row of type L, in either
        // case, the strState text takes the duration's place.
        record.Value = u"0"_s + textOf(row, "bytRelayDuration");
        if (v3 && record.RelayType.compare(u"L"_s, Qt::CaseInsensitive) == 0)
            record.Value = u"0"_s + textOf(row, "strState");
        m_relayTimes.push_back(std::move(record));
    }
    return true;
}

bool EmployeeRelayFiles::funcReadTempovantEmployees() {
    m_employees.clear();
    QList<platform::db::DbRow> rows;
    if (!selectRows(EmployeeQuery, u"funcReadTempovantEmployees()"_s, rows))
        return false;
    for (const platform::db::DbRow& row : rows)
        m_employees.push_back({EveryClock, textOf(row, "strEmpCardNum"), textOf(row, "strEmpName"),
                               textOf(row, "strEmployeeMessage")});
    return true;
}

bool EmployeeRelayFiles::funcRenameRelaytxtFile() {
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    // PeopleSoft writes no relay file, so there is nothing to clear and the step succeeds.
    if (mode == IntegrationMode::PeopleSoft)
        return true;
    return isDesktopDatabaseMode(mode) &&
           removeWorkFile(RelayWorkFile, u"funcRenameRelaytxtFile()"_s);
}

bool EmployeeRelayFiles::funcWriteRelayToTextFile() {
    if (!isDesktopDatabaseMode(integrationModeOf(m_app.ExtDbSettings.ConnectionType)))
        return false;
    QStringList lines;
    for (const RelayTimeRecord& r : m_relayTimes)
        lines << uploadField(r.ClockId) + u',' + r.TimeHHMM + u',' + r.DayFlags + u',' +
                     uploadField(r.Channel) + u',' + uploadField(r.RelayType) + u',' +
                     uploadField(r.Value);
    // Written to the work file; blnRenameHootertxtFile moves it over Relay.txt later.
    if (!writeLines(RelayWorkFile, lines, u"funcWriteRelayToTextFile()"_s))
        return false;
    setStatus(u"Generating relay file with "_s + QString::number(m_relayTimes.size()) +
              u" Records"_s);
    return true;
}

bool EmployeeRelayFiles::blnRenameHootertxtFile() {
    return putInPlace(RelayWorkFile, RelayFile, u"blnRenameHootertxtFile()"_s);
}

bool EmployeeRelayFiles::funcRenameEmployeetxtFile() {
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    const QString procedure = u"funcRenameEmployeetxtFile()"_s;
    if (isDesktopDatabaseMode(mode))
        return removeWorkFile(EmployeeWorkFile, procedure);
    if (mode != IntegrationMode::PeopleSoft)
        return false;
    const QString employees = dataFile(EmployeeFile);
    // Only the list this program wrote is kept aside: never what a link leads to, nor a pipe
    // that would hold the step up, nor a file someone else put there.
    const platform::FileToRead old =
        platform::openFileToRead(employees, platform::FileTrust::OwnFile);
    // A file that exists but could not be opened as the program's own is refused. A missing file
    // only skips the copy.
    if (old.fd < 0 && !old.missing)
        return refuse(employees, procedure, old.failure);
    if (old.fd >= 0) {
        accept(employees);
        QFile previous;
        // QFile takes over the descriptor and closes it itself. If that handoff fails, the
        // descriptor is closed here instead.
        if (!previous.open(old.fd, QIODevice::ReadOnly, QFile::AutoCloseHandle))
            ::close(old.fd);
        // A busy Employee.txt returns false without a log line, and the step runs again at the
        // next tick.
        if (platform::isFileInUse(employees))
            return false;
        // The previous list stays beside the new one until the next run; Employee.txt itself
        // is only replaced by the write, so the clocks' upload never finds it missing.
        const QByteArray bytes = previous.readAll();
        // The isOpen test catches a failed handoff, whose readAll returns nothing, so it is not
        // taken for an empty list.
        if (!previous.isOpen() || previous.error() != QFileDevice::NoError) {
            m_logs.reportError(procedure,
                               u"Cannot read "_s + employees + u": "_s + previous.errorString());
            return false;
        }
        // The copy goes through writeFile, so EmployeeTemp.txt gets the same ownership check and
        // atomic replace as any other write.
        if (!writeFile(EmployeeWorkFile, bytes, procedure))
            return false;
    }
    setStatus(u"Employee Text File generated...."_s);
    return true;
}

bool EmployeeRelayFiles::funcWriteClockersToTextFile() {
    const QString procedure = u"funcWriteClockersToTextFile()"_s;
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    QStringList lines;
    QString target;
    // PeopleSoft writes Employee.txt directly, replaced atomically, while the desktop modes write
    // the work file for blnRenameEmployeetxtFile to move.
    if (mode == IntegrationMode::PeopleSoft) {
        for (const ExtDbClockerRecord& c : m_clockers)
            lines << employeeLine(c.ClockAddress, c.CardNumber, c.EmployeeName, c.Message);
        target = EmployeeFile;
    } else if (isDesktopDatabaseMode(mode)) {
        for (const ExtDbEmployeeRecord& e : m_employees)
            lines << employeeLine(e.ClockMask, e.CardNumber, e.EmployeeName, e.Message);
        target = EmployeeWorkFile;
    } else {
        return false;
    }
    if (!writeLines(target, lines, procedure))
        return false;
    setStatus(u"Generating Employee file with "_s + QString::number(lines.size()) + u" Records"_s);
    return true;
}

bool EmployeeRelayFiles::blnRenameEmployeetxtFile() {
    return putInPlace(EmployeeWorkFile, EmployeeFile, u"blnRenameEmployeetxtFile()"_s);
}

bool EmployeeRelayFiles::selectRows(const QString& query, const QString& procedure,
                                    QList<platform::db::DbRow>& rows) {
    platform::db::DbError error;
    // Opening is tried on every read, and the link's own lastError is what gets reported.
    if (!m_link.blnConnectionOpen()) {
        m_logs.reportError(procedure, m_link.lastError());
        return false;
    }
    if (m_link.connection()->select(query, {}, rows, error))
        return true;
    m_logs.reportError(procedure, error.text);
    return false;
}

QString EmployeeRelayFiles::dataFile(const QString& name) const {
    return settings::dataFilePath(m_app.settings, name);
}

bool EmployeeRelayFiles::mayReplace(const QString& path, const QString& procedure) {
    struct stat state {};
    // lstat rather than stat, so a symbolic link is judged as itself and not by its target. A
    // failed lstat counts as a missing file and is accepted.
    if (::lstat(QFile::encodeName(path).constData(), &state) != 0) {
        accept(path);
        return true;
    }
    if (const QString refused = platform::notOwnFileReason(path, state); !refused.isEmpty())
        return refuse(path, procedure, refused);
    accept(path);
    return true;
}

bool EmployeeRelayFiles::refuse(const QString& path, const QString& procedure,
                                const QString& failure) {
    // Only the first refusal of a path is logged; later ticks add nothing until accept removes it
    // from the set.
    if (!m_refused.contains(path))
        m_logs.reportError(procedure, failure);
    m_refused.insert(path);
    return false;
}

void EmployeeRelayFiles::accept(const QString& path) {
    m_refused.remove(path);
}

bool EmployeeRelayFiles::removeWorkFile(const QString& name, const QString& procedure) {
    const QString path = dataFile(name);
    if (!mayReplace(path, procedure))
        return false;
    ::unlink(QFile::encodeName(path).constData());
    return !QFileInfo::exists(path);
}

bool EmployeeRelayFiles::putInPlace(const QString& workName, const QString& uploadName,
                                    const QString& procedure) {
    const QString work = dataFile(workName);
    const QString upload = dataFile(uploadName);
    if (!mayReplace(upload, procedure))
        return false;
    // The rename replaces the upload file in one step, so a reader sees the old list or the
    // new; and it moves only the work file this program wrote, never one put in its place.
    QString failure;
    // Missing and InUse fall through to the final check. A missing work file with Relay.txt
    // already present returns true, while a work file still in use stays put and returns false
    // until a later tick.
    switch (platform::claimOwnFile(work, upload, failure)) {
    case platform::FileClaim::Claimed:
        accept(work);
        platform::syncFolder(QFileInfo(upload).absolutePath());
        break;
    case platform::FileClaim::Missing:
    case platform::FileClaim::InUse:
        break;
    case platform::FileClaim::Refused:
        return refuse(work, procedure, failure);
    }
    // True only when the upload file exists and the work file is gone.
    return QFileInfo::exists(upload) && !QFileInfo::exists(work);
}

bool EmployeeRelayFiles::writeLines(const QString& name, const QStringList& lines,
                                    const QString& procedure) {
    return writeFile(name, platform::latin1CrlfLines(lines), procedure);
}

bool EmployeeRelayFiles::writeFile(const QString& name, const QByteArray& bytes,
                                   const QString& procedure) {
    const QString path = dataFile(name);
    if (!mayReplace(path, procedure))
        return false;
    QString failure;
    // The whole content replaces the file in one step, with the data folder's file mode, so a
    // reader never sees half a list.
    if (platform::replaceFileAtomically(path, bytes, settings::DataFileMode, failure))
        return true;
    m_logs.reportError(procedure, failure);
    return false;
}

void EmployeeRelayFiles::setStatus(const QString& status) {
    m_app.ExtDbSettings.GetClockersStatus = status;
}

} // namespace kl::external_db
