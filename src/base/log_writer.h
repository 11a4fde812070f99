#pragma once

#include <functional>
#include <map>
#include <memory>

#include <sys/types.h>

#include <QByteArrayView>
#include <QDate>
#include <QFile>
#include <QString>

namespace kl::model {
struct SettingsRecord;
}

namespace kl::base {

// Log families: a folder under <program folder>/Logs and a file prefix.
inline const QString GeneralLogsFolder = QStringLiteral("General Logs");
inline const QString AuditPrefix = QStringLiteral("Audit_");
inline const QString ImportAuditPrefix = QStringLiteral("Import_Audit_");
inline const QString ExternalDbLogsFolder = QStringLiteral("External DataBase Logs");

// A day's log file grows to this many bytes before the next line starts a new one.
constexpr qint64 DailyLogRolloverBytes = 1'000'000;

// How many days of logs the maintenance keeps: CleanupOlderThanDays, but at least one, so a
// limit of 0 or less never takes today's logs, the ones still being written.
qint64 logRetentionDays(const model::SettingsRecord& settings);

// `text` as a log line may show text from outside (a server's answer): at most
// `maxCharacters` of it, followed by " ... (<n> characters)" when it was cut, with every
// control character shown as "[hh]", so such text can neither flood the log nor forge lines.
QString textForLog(const QString& text, qsizetype maxCharacters = 2000);
// `text` whole with every control character shown as "[hh]" (CR LF as "[0D][0A]"): a text from
// a device or a service, quoted in words a line holds, stays on that line.
QString oneLineText(const QString& text);
// The same for `lead` followed by the UTF-8 text `utf8` (a peer's whole reply), decoding no
// more of a long text than is shown; the rest is only counted.
QString textForLog(const QString& lead, QByteArrayView utf8, qsizetype maxCharacters = 2000);

// Appends time-stamped lines to the day's file of a log family:
// <program folder>/Logs/<folder>/<prefix><YYYYMMDD>.log, Latin-1, CRLF line ends, created with
// mode 0600 in a folder of mode 0700 (the lines may hold what the masking cannot recognise);
// a link, a hard-linked file or another user's file at the day file's place is refused,
// secrets masked (platform::withSecretsMasked). Each family's day file stays open between lines;
// every line is written and flushed whole, and the file is opened again when the day, the size
// rollover (ours or another of our processes'), its removal or a write error calls for it.
// Writes nothing while AuditLogEnabled is off. A failure never reaches the caller: the line is
// lost and the failure goes to the failure handler once.
class LogWriter {
public:
    explicit LogWriter(const model::SettingsRecord& settings);

    void subWriteLog(const QString& folder, const QString& prefix, const QString& text);
    // subWriteLog for a line its caller built as Latin-1 bytes and knows to hold nothing that
    // the masking would change, written as it stands.
    void subWriteCheckedLog(const QString& folder, const QString& prefix, QByteArrayView latin1);
    // Whether lines are written at all, so that a caller can spare itself the building of a
    // costly one.
    bool writesLines() const;

    // Called with a description when a line could not be written. The handler may write
    // a log line itself; a failure while it runs is dropped, so the two cannot call each
    // other without end.
    void setFailureHandler(std::function<void(const QString& description)> handler);

    // The day's file of a family for `date`'s file name, without creating anything.
    static QString dailyLogPath(const QString& folder, const QString& prefix, const QDate& date);

private:
    // A family's day file as it was opened, and which file on disk that was.
    struct OpenLog {
        QString path;
        QDate date;
        std::unique_ptr<QFile> file;
        dev_t device = 0;
        ino_t inode = 0;
        // The file's length on disk when it was last looked at.
        qint64 size = 0;
    };

    void write(const QString& folder, const QString& prefix, QByteArrayView latin1);
    bool writeLine(const QString& folder, const QString& prefix, QByteArrayView latin1,
                   QString& failure);
    bool rollOver(const QString& folderPath, const QString& dayPath, const QString& dayStamp,
                  const QString& prefix, QString& failure);
    void removeOldFiles(const QString& folderPath, const QString& prefix);
    static bool isSameFile(const QString& path, const OpenLog& log);
    OpenLog* keptDayFile(const QString& family, const QDate& date);
    OpenLog* dayFileWithRoom(const QString& folder, const QString& prefix, const QDate& date,
                             OpenLog* kept, QString& failure);
    OpenLog* openDayFile(const QString& family, const QString& folderPath, const QString& dayPath,
                         const QDate& date, QString& failure);

    // One open day file per family, by folder and prefix: a program keeps its program folder
    // while it runs, so the file is found again without building its path at each line.
    std::map<QString, OpenLog> m_openLogs;

    const model::SettingsRecord& m_settings;
    std::function<void(const QString&)> m_failureHandler;
    bool m_reportingFailure = false;
};

} // namespace kl::base
