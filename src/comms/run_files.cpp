#include "comms/run_files.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "base/log_writer.h"
#include "comms/link_program_views.h"
#include "export/destination_file.h"
#include "export/rejected_lines.h"
#include "legacy/link/result_lines.h"
#include "platform/file_in_use.h"
#include "platform/journal/append_transaction.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

namespace {

QString statusFileName(int counter) {
    return exporting::numberedName(RunFiles::StatusFileName, counter);
}

// Whether `name` is one of CMD_STATUS1.TXT to CMD_STATUS99.TXT.
bool isNumberedStatusFile(const QString& name) {
    const qsizetype digits = name.size() - RunFiles::StatusFileName.size();
    if (digits < 1)
        return false;
    bool isNumber = false;
    const int counter =
        QStringView(name).mid(RunFiles::StatusFileName.indexOf(u'.'), digits).toInt(&isNumber);
    return isNumber && counter >= 1 && counter <= exporting::MaxNumberedAlternates &&
           statusFileName(counter) == name;
}

// Appends `text` as a field of a result line as a script splitting the line at its commas
// reads it: a comma in a message or a name becomes a semicolon, a line break a blank.
void appendResultField(QString& line, QStringView text) {
    const auto special = [](QChar c) {
        return c == u',' || c == u'\r' || c == u'\n';
    };
    if (std::none_of(text.begin(), text.end(), special)) {
        line += text;
        return;
    }
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (!special(c)) {
            line += c;
            continue;
        }
        line += c == u',' ? u';' : u' ';
        // CR LF is one line break.
        if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
    }
}

// A line in the message log's form, "Clock # <site>.<clock> - <text>": the site holds no blank
// or dot, the clock no blank.
struct MessageLogLine {
    QStringView site;
    QStringView clock;
    QStringView text;
};

std::optional<MessageLogLine> messageLogLine(QStringView line) {
    constexpr QLatin1StringView Lead("Clock # ");
    if (!line.startsWith(Lead))
        return std::nullopt;
    const QStringView place = line.mid(Lead.size());
    const qsizetype dot = place.indexOf(u'.');
    if (dot <= 0 || place.left(dot).contains(u' '))
        return std::nullopt;
    const QStringView afterDot = place.mid(dot + 1);
    const qsizetype blank = afterDot.indexOf(u' ');
    if (blank <= 0 || !afterDot.mid(blank).startsWith(u" - "))
        return std::nullopt;
    QStringView text = afterDot.mid(blank + 3);
    while (text.startsWith(u' '))
        text = text.mid(1);
    return MessageLogLine{place.left(dot), afterDot.left(blank), text};
}

// `text` as a line of a run file.
QByteArray latin1Line(const QString& text) {
    return platform::latin1CrlfLines({text});
}

} // namespace

QString RunFiles::runFilePath(const QString& folder, const QString& name) {
    if (folder.trimmed().isEmpty())
        return QString();
    return base::strFileAppendName(folder, u"/"_s, name);
}

void RunFiles::setPaths(const QString& dataFolder) {
    m_folder = dataFolder;
    m_app.run.RunLogPath = runFilePath(dataFolder, RunLogName);
    m_app.run.StatusFilePath = runFilePath(dataFolder, StatusFileName);
    m_statusFile.restart();
    m_runLog.restart();
    m_lastLine = {};
    m_writeFailures.clear();
    m_clockFailed = false;
    m_notCarriedOut.clear();
    m_unreadableClockLines.clear();
    m_servedClocks.clear();
    m_clockFailureLines.clear();
    m_noticeLines.clear();
    m_unsavedFiles.clear();
    m_keptJournalNotices.clear();
    m_keptJournalResults.clear();
}

void RunFiles::noteServed(const QString& clock) {
    if (!m_servedClocks.contains(clock))
        m_servedClocks << clock;
}

void RunFiles::setPaths() {
    setPaths(settings::strDataFolder(m_app.settings));
}

void RunFiles::subClearRunFiles() {
    m_statusFile.close();
    m_runLog.close();
    QStringList paths = {m_app.run.RunLogPath, runFilePath(m_folder, FinishedRunLogName),
                         m_app.run.StatusFilePath};
    // The numbered result files an earlier run could not avoid: one listing of the folder
    // rather than a look for each of the names.
    const QString folder = m_folder.trimmed();
    const QStringList names =
        folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (isNumberedStatusFile(name))
            paths << runFilePath(m_folder, name);
    }
    QString ignored;
    for (const QString& path : paths) {
        if (!path.isEmpty() && QFileInfo::exists(path))
            platform::removeFileUnlessInUse(path, ignored);
    }
}

// The fields are joined and written out only when they differ from the last line's: a
// download writes a line for every request, the same but for its time.
void RunFiles::subWriteResultCsvLine(const QString& date, const QString& time,
                                     const QString& clockId, const QString& clockName,
                                     const QString& connection, const QString& messageText) {
    // Every clock's result comes through here, whichever part of the program writes it.
    const std::optional<QString> once = keptJournalSaidOnce(messageText, m_keptJournalResults);
    if (!once)
        return;
    const QString& message = *once;
    if (!clockId.isEmpty() && (message == u"FAILED!" || message == u"FAILED"))
        m_clockFailed = true;
    if (!clockId.isEmpty())
        noteServed(clockId + u' ' + clockName);
    LastResultLine& last = m_lastLine;
    if (date != last.date || time != last.time || last.stampBytes.isEmpty()) {
        QString stamp;
        appendResultField(stamp, date);
        stamp += u',';
        appendResultField(stamp, time);
        last.stampBytes = stamp.toLatin1();
        last.date = date;
        last.time = time;
    }
    const std::array<const QString*, 4> fields{&clockId, &clockName, &connection, &message};
    // A line that repeats the one before but for its date and time comes many times a second.
    const bool repeated = !last.clockFieldBytes.isEmpty() &&
                          std::equal(fields.begin(), fields.end(), last.clockFields.begin(),
                                     [](const QString* field, const QString& lastField) {
                                         return *field == lastField;
                                     });
    if (!repeated) {
        QString text;
        for (std::size_t at = 0; at < fields.size(); ++at) {
            text += u',';
            appendResultField(text, *fields[at]);
            last.clockFields[at] = *fields[at];
        }
        last.clockFieldBytes = latin1Line(text);
    }
    writeStatusLine(last.stampBytes + last.clockFieldBytes, repeated);
}

void RunFiles::subWriteRunLogLine(const QString& text) {
    const std::optional<QString> said =
        keptJournalSaidOnce(base::oneLineText(text), m_keptJournalNotices);
    if (!said)
        return;
    QString failure;
    if (!appendLine(m_runLog, m_app.run.RunLogPath, latin1Line(namedClockLine(*said)), failure))
        lineLost(failure);
}

// The notice names the file, why, the lines that wait and the way out: the calling program
// reads it whole where the run first met the journal, and the lines after it say what they
// add (which clock failed, and on what) without it.
std::optional<QString> RunFiles::keptJournalSaidOnce(const QString& text, QStringList& said) {
    for (const QString& notice : std::as_const(said)) {
        if (text == notice)
            return std::nullopt;
        if (text.contains(notice))
            return QString(text).replace(notice, u"the save journal keeps what a file lacks on "
                                                 u"the disk: the notice above says which file, "
                                                 u"why and what to do"_s);
    }
    if (platform::journal::isKeptJournalText(text))
        said << text;
    return text;
}

std::optional<QString> RunFiles::afterSaveJournalFaults(const QString& line) const {
    QStringList said = m_app.SaveJournalFaults;
    return keptJournalSaidOnce(line, said);
}

void RunFiles::writeClockFailureLine(const QString& text) {
    // The run's end says it again on standard error, as one line there too.
    m_clockFailureLines << base::oneLineText(text);
    subWriteRunLogLine(text);
}

void RunFiles::writeNoticeLine(const QString& text) {
    // The run's end says it again on standard error, as one line there too.
    m_noticeLines << base::oneLineText(text);
    subWriteRunLogLine(text);
}

void RunFiles::writeUnsavedFileNotice(const QString& text) {
    // The run's end says it again on standard error, as one line there too.
    m_unsavedFiles << base::oneLineText(text);
    subWriteRunLogLine(text);
}

// Every run-log line about a clock names it one way, whichever part of the program wrote it:
// a line in the message log's form is given the clock's address, name and connection as the
// other lines have them.
QString RunFiles::namedClockLine(const QString& text) const {
    const std::optional<MessageLogLine> line = messageLogLine(text);
    if (!line)
        return text;
    for (std::size_t index = 0; index < m_app.ClockTable.size(); ++index) {
        const model::ClockRecord& clock = m_app.ClockTable[index];
        if (clock.SiteNumber == line->site && clock.ClockNumber == line->clock)
            return legacy::link::runLogClockName(linkClockTable(m_app), qint32(index)) + u": "_s +
                   line->text.toString();
    }
    return text;
}

// The result file stays open for the run's end line: replacing the whole file for it would be
// a rename over the file, which makes ext4 write the new file out to the disk at once.
void RunFiles::subFinishRunLog() {
    const QString errorFile = runFilePath(m_folder, FinishedRunLogName);
    subWriteRunLogLine(u"Finished"_s);
    m_runLog.close();
    if (errorFile.isEmpty() || m_app.run.RunLogPath.isEmpty())
        return;
    QString ignored;
    platform::removeFileUnlessInUse(errorFile, ignored);
    // The rename refuses to overwrite, so an ERROR.TXT that could not go stays untouched.
    if (!QFile::rename(m_app.run.RunLogPath, errorFile) && QFileInfo::exists(m_app.run.RunLogPath))
        noteWriteFailure(errorFile +
                         u" could not be replaced (in use by another program?): "
                         u"the notices of this run are in "_s +
                         m_app.run.RunLogPath);
}

void RunFiles::writeStatusHeader() {
    writeStatusLine(latin1Line(StatusHeader));
}

void RunFiles::writeRunLine(const QString& message) {
    writeStampedResultLine(QString(), QString(), QString(), message);
}

// The append itself refuses a file another program holds, so the lock is looked at once a
// line (a `frequent` one at most once a second), and again only when the line was refused.
void RunFiles::writeStatusLine(const QByteArray& line, bool frequent) {
    QString failure;
    if (appendLine(m_statusFile, m_app.run.StatusFilePath, line, failure, frequent))
        return;
    if (!takeFreeStatusFile(failure) ||
        !appendLine(m_statusFile, m_app.run.StatusFilePath, line, failure))
        lineLost(failure);
}

// A result file held by the calling program is never written over: the results move to
// the first numbered alternate that is free, taking every line of this run with them. False,
// with `failure` left as it is, when the file is not held: the line was lost for that reason.
bool RunFiles::takeFreeStatusFile(QString& failure) {
    const QString current = m_app.run.StatusFilePath;
    if (current.isEmpty() || !m_statusFile.isHeldByAnotherProgram(current))
        return false;
    QString name;
    QString path;
    if (exporting::firstFreeName(m_folder, statusFileName, false, false, name, path) !=
        exporting::FreeNameResult::Found) {
        failure = current + u": the file is in use by another program, and so is every "
                            u"numbered alternate"_s;
        return false;
    }
    m_app.run.StatusFilePath = path;
    subWriteRunLogLine(QFileInfo(current).fileName() +
                       u" is in use by another program: the results of this run are in "_s + name);
    return true;
}

bool RunFiles::appendLine(AppendedRunFile& file, const QString& path, const QByteArray& line,
                          QString& failure, bool frequent) {
    if (path.isEmpty()) {
        failure = u"No data folder is set, so the command-line run files cannot be written"_s;
        return false;
    }
    return frequent ? file.appendFrequentLine(path, line, failure)
                    : file.appendLine(path, line, failure);
}

void RunFiles::lineLost(const QString& failure) {
    m_app.reporter.subReportError(false, u"frmComms"_s, QString(), QString(),
                                  base::ErrorNumber::PathFileAccess, failure);
    noteWriteFailure(failure);
}

void RunFiles::noteWriteFailure(const QString& failure) {
    if (!m_writeFailures.contains(failure))
        m_writeFailures << failure;
}

qsizetype RunFiles::clockingsKeptAside() const {
    return m_app.run.ClockingsKeptAside;
}

qsizetype RunFiles::clockingsLeftOnDevice() const {
    return m_app.run.ClockingsLeftOnDevice;
}

const QList<model::DestinationRefusal>& RunFiles::payrollFileRefusals() const {
    return m_app.run.PayrollFileRefusals;
}

const QList<model::AlternateDestination>& RunFiles::payrollFilesInAlternates() const {
    return m_app.run.PayrollFilesInAlternates;
}

const QStringList& RunFiles::saveJournalFaults() const {
    return m_app.SaveJournalFaults;
}

QString RunFiles::keptAsidePath() const {
    return runFilePath(m_folder, exporting::RejectedTransactionsFile);
}

QString RunFiles::statusFilePath() const {
    return m_app.run.StatusFilePath;
}

} // namespace kl::comms
