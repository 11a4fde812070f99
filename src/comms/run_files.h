#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/run_log_feed.h"
#include "comms/appended_run_file.h"
#include "legacy/link/link_services.h"
#include "model/download_verdict.h"

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// The two files a command-line run leaves in the data folder for the program that started
// it: the result file CMD_STATUS.TXT, one comma-separated line per event of the run, and the
// run log KTRLNK.TMP, a plain list of notices that takes the name ERROR.TXT when the run
// ends. Each file is replaced through the atomic writer at its first line of the run and then
// kept open for the run's lines, each appended whole and flushed, until the run ends. Either
// way a full disk leaves a file as it was, never cut or empty, and the calling program may read
// either file while the run goes on. A result file that the calling program holds locked is
// left alone: the results go to the first numbered alternate that is free (CMD_STATUS1.TXT
// ...), and the run log says so; a line that repeats the one before but for its time (a
// download's line for each request) looks again at the locks at most once a second. Text is
// Latin-1, every line ends in CR LF, nothing is quoted.
class RunFiles final : public legacy::link::RunFileLines {
public:
    static constexpr QLatin1StringView RunLogName{"KTRLNK.TMP"};
    static constexpr QLatin1StringView FinishedRunLogName = base::FinishedRunLogName;
    static constexpr QLatin1StringView StatusFileName{"CMD_STATUS.TXT"};
    static constexpr QLatin1StringView StatusHeader{
        "Date,Time,ClockID,ClockName,ClockNetwork,Message"};

    explicit RunFiles(state::AppContext& app) : m_app(app) {}

    // `name` in the data folder `folder`, joined with one "/" unless the folder ends in a
    // separator. An empty folder names no file at all (empty text): writes to it fail and are
    // reported, and nothing lands in the root folder.
    static QString runFilePath(const QString& folder, const QString& name);

    // Points RunLogPath and StatusFilePath at `dataFolder` and starts a new run: nothing
    // written yet, no write failure yet.
    void setPaths(const QString& dataFolder);
    // The same with the data folder of the current settings.
    void setPaths();

    // Deletes the run log, ERROR.TXT, the result file and its numbered alternates; each on
    // its own, a missing or locked file passed over without a report.
    void subClearRunFiles();
    // Appends the six texts joined by "," as one line of the result file. A failure is
    // reported (module frmComms, no box) and the line is lost.
    void subWriteResultCsvLine(const QString& date, const QString& time, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override;
    // Appends `text` as one line of the run log; a failure is reported like the above. A kept
    // save journal's notice is said once a run, wherever the run meets the journal (the start's
    // replay, the save it refuses, the clock's failure): a line that repeats it is left out, and
    // one that quotes it points to it instead.
    void subWriteRunLogLine(const QString& text) override;
    // Appends the line to the run log and keeps it for standard error (clockFailureLines).
    void writeClockFailureLine(const QString& text) override;
    // Why each clock that did not carry the command out did not, in the run log's words.
    const QStringList& clockFailureLines() const { return m_clockFailureLines; }
    // Appends the line to the run log and keeps it for standard error (noticeLines).
    void writeNoticeLine(const QString& text) override;
    const QStringList& noticeLines() const { return m_noticeLines; }
    // Appends `text`, why a file of the program's own was not saved (KVDClock.ini), to the run
    // log: the calling program hears of it there, or on standard error when the run files are
    // not whole (unsavedFileNotices).
    void writeUnsavedFileNotice(const QString& text);
    const QStringList& unsavedFileNotices() const { return m_unsavedFiles; }
    // Closes the result file, appends "Finished" to the run log and puts it in place of
    // ERROR.TXT. An ERROR.TXT that
    // another program holds stays as it is, and the run log then keeps its name (a write
    // failure, since the caller would read the old ERROR.TXT).
    void subFinishRunLog();

    // Writes the header line of the result file.
    void writeStatusHeader();
    // A result line about the run rather than a clock: now's date and time, three empty clock
    // fields and `message`.
    void writeRunLine(const QString& message);

    // Where this run's results go: CMD_STATUS.TXT in the data folder, or the alternate taken
    // while the calling program held it.
    QString statusFilePath() const;

    // Every way in which the run files of this run were not written in full, each once, in
    // the order met; empty when every line reached its file.
    const QStringList& writeFailures() const { return m_writeFailures; }

    // Whether this run's command was not carried out somewhere: a clock's result line said it
    // failed, or the run noted that the command was not done.
    bool commandFailed() const {
        return m_clockFailed || !m_notCarriedOut.isEmpty() || !m_unreadableClockLines.isEmpty();
    }
    // Whether a clock's result line said "FAILED!".
    bool clockFailed() const { return m_clockFailed; }
    // The command was not carried out at all, for `reason` (a run line says it, no clock's).
    void noteCommandFailed(const QString& reason) { m_notCarriedOut << reason; }
    const QStringList& notCarriedOutReasons() const { return m_notCarriedOut; }
    // A [CLOCKS] line that gives no clock, named with why by `notice`: its clock was not
    // served, so the command was not carried out there.
    void noteUnreadableClockLine(const QString& notice) { m_unreadableClockLines << notice; }
    const QStringList& unreadableClockLines() const { return m_unreadableClockLines; }
    // The clocks that have result lines in this run, as "<clock ID> <clock name>", each once.
    const QStringList& servedClocks() const { return m_servedClocks; }

    // The clockings this run's downloads kept out of the payroll file, and the file in the
    // data folder that holds them.
    qsizetype clockingsKeptAside() const;
    QString keptAsidePath() const;
    // The records this run's downloads left on their clocks, which no clear can take.
    qsizetype clockingsLeftOnDevice() const;
    // The clockings of this run's downloads that a payroll file refused while the others took
    // them, file by file.
    const QList<model::DestinationRefusal>& payrollFileRefusals() const;
    // The payroll files of this run's downloads whose lines went to a numbered alternate.
    const QList<model::AlternateDestination>& payrollFilesInAlternates() const;
    // What the start found of save journals that keep clockings from the payroll
    // (AppContext::SaveJournalFaults).
    const QStringList& saveJournalFaults() const;
    // `line` as standard error says it after the start said the save journal faults there: a
    // notice said already is left out (none), and a line that holds one points back to it.
    std::optional<QString> afterSaveJournalFaults(const QString& line) const;

private:
    QString namedClockLine(const QString& text) const;
    // `text` as a file that has said the kept-journal notices `said` says it (noted there when it
    // says one first): none when it is one of them, pointing back to one it holds.
    static std::optional<QString> keptJournalSaidOnce(const QString& text, QStringList& said);
    void noteServed(const QString& clock);
    // `line`: Latin-1, ending in CR LF. `frequent`: the line comes many times a second
    // (AppendedRunFile::appendFrequentLine).
    void writeStatusLine(const QByteArray& line, bool frequent = false);
    bool takeFreeStatusFile(QString& failure);
    static bool appendLine(AppendedRunFile& file, const QString& path, const QByteArray& line,
                           QString& failure, bool frequent = false);
    void lineLost(const QString& failure);
    void noteWriteFailure(const QString& failure);

    state::AppContext& m_app;
    QString m_folder;
    AppendedRunFile m_statusFile;
    // The parts of the last result line as they were given and as they were written: a
    // download's line for each request repeats them, but for its time once a second.
    struct LastResultLine {
        QString date;
        QString time;
        // The date and time fields, joined by their comma.
        QByteArray stampBytes;
        std::array<QString, 4> clockFields;
        // The clock's fields and the message, each after its comma, and the line's end; empty
        // before the run's first result line.
        QByteArray clockFieldBytes;
    };
    LastResultLine m_lastLine;
    AppendedRunFile m_runLog;
    QStringList m_writeFailures;
    bool m_clockFailed = false;
    QStringList m_notCarriedOut;
    QStringList m_unreadableClockLines;
    QStringList m_servedClocks;
    QStringList m_clockFailureLines;
    QStringList m_noticeLines;
    QStringList m_unsavedFiles;
    // The kept-journal notices the run log and the result file said.
    QStringList m_keptJournalNotices;
    QStringList m_keptJournalResults;
};

} // namespace kl::comms
