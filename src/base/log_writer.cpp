#include "base/log_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/value_helpers.h"
#include "model/settings_record.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "platform/secret_mask.h"

namespace kl::base {

namespace {

// The system's words for the error of the call that just failed.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString logsRoot() {
    return platform::programPath(QStringLiteral("Logs"));
}

QString dayStampOf(const QDate& date) {
    QString stamp;
    stamp.reserve(8);
    appendDigits(stamp, date.year(), 4);
    appendDigits(stamp, date.month(), 2);
    appendDigits(stamp, date.day(), 2);
    return stamp;
}

// "hh:mm:ss AMPM": 12-hour clock with the English designator, whatever the system locale,
// written at `out`; returns where it ends.
constexpr qsizetype LogTimeStampSize = 11;
char* putLogTimeStamp(char* out, const QTime& time) {
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const char stamp[LogTimeStampSize] = {char('0' + hour / 10),
                                          char('0' + hour % 10),
                                          ':',
                                          char('0' + time.minute() / 10),
                                          char('0' + time.minute() % 10),
                                          ':',
                                          char('0' + time.second() / 10),
                                          char('0' + time.second() % 10),
                                          ' ',
                                          time.hour() < 12 ? 'A' : 'P',
                                          'M'};
    return std::copy_n(stamp, LogTimeStampSize, out);
}

// The day's file of a family, given as its folder path and prefix.
QString dayFileOf(const QString& family, const QDate& date) {
    return family + dayStampOf(date) + QStringLiteral(".log");
}

bool isLatin1(QStringView text) {
    // No early exit, so that the compiler can look at many characters at once.
    char16_t seen = 0;
    for (const QChar c : text)
        seen |= c.unicode();
    return seen < 0x100;
}

} // namespace

qint64 logRetentionDays(const model::SettingsRecord& settings) {
    return std::max<qint64>(settings.CleanupOlderThanDays, 1);
}

namespace {

// A control character, which a line shows as "[hh]".
bool isControl(QChar c) {
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The shown part of a text of `characters` characters that begins with `head`.
QString shownText(QStringView head, qsizetype characters, qsizetype maxCharacters) {
    QString shown;
    for (const QChar c : head.left(maxCharacters)) {
        const char16_t code = c.unicode();
        if (isControl(c))
            shown += QStringLiteral("[%1]").arg(int(code), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    if (characters > maxCharacters)
        shown += QStringLiteral(" ... (%1 characters)").arg(characters);
    return shown;
}

// Where a piece of `utf8` that starts at `from` and holds at most `bytes` ends: never inside
// a character, so each piece decodes as it would within the whole text.
qsizetype pieceEnd(QByteArrayView utf8, qsizetype from, qsizetype bytes) {
    qsizetype end = std::min(utf8.size(), from + bytes);
    for (int back = 0;
         back < 3 && end < utf8.size() && end > from + 1 && (quint8(utf8[end]) & 0xC0) == 0x80;
         ++back)
        --end;
    return end;
}

} // namespace

QString textForLog(const QString& text, qsizetype maxCharacters) {
    return shownText(text, text.size(), maxCharacters);
}

QString oneLineText(const QString& text) {
    // Nearly every text holds none: it is shared, not copied.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    return shownText(text, text.size(), text.size());
}

QString textForLog(const QString& lead, QByteArrayView utf8, qsizetype maxCharacters) {
    constexpr qsizetype PieceBytes = 64 * 1024;
    QString head = lead;
    qsizetype characters = lead.size();
    for (qsizetype from = 0; from < utf8.size();) {
        const qsizetype end = pieceEnd(utf8, from, PieceBytes);
        const QString piece = QString::fromUtf8(utf8.sliced(from, end - from));
        characters += piece.size();
        if (head.size() <= maxCharacters)
            head += piece;
        from = end;
    }
    return shownText(head, characters, maxCharacters);
}

LogWriter::LogWriter(const model::SettingsRecord& settings) : m_settings(settings) {}

void LogWriter::setFailureHandler(std::function<void(const QString&)> handler) {
    m_failureHandler = std::move(handler);
}

QString LogWriter::dailyLogPath(const QString& folder, const QString& prefix, const QDate& date) {
    return dayFileOf(logsRoot() + QLatin1Char('/') + folder + QLatin1Char('/') + prefix, date);
}

bool LogWriter::writesLines() const {
    return m_settings.AuditLogEnabled;
}

void LogWriter::subWriteLog(const QString& folder, const QString& prefix, const QString& text) {
    if (!writesLines())
        return;
    // Most lines are Latin-1 text with no secret's name, which the bytes to be written show
    // at less cost than the text; any other line is masked as text.
    const QByteArray latin1 = text.toLatin1();
    if (isLatin1(text) && !platform::mayHoldSecret(latin1))
        write(folder, prefix, latin1);
    else
        write(folder, prefix, platform::withSecretsMasked(text).toLatin1());
}

void LogWriter::subWriteCheckedLog(const QString& folder, const QString& prefix,
                                   QByteArrayView latin1) {
    if (writesLines())
        write(folder, prefix, latin1);
}

void LogWriter::write(const QString& folder, const QString& prefix, QByteArrayView latin1) {
    QString failure;
    if (writeLine(folder, prefix, latin1, failure) || m_reportingFailure || !m_failureHandler)
        return;
    m_reportingFailure = true;
    m_failureHandler(failure);
    m_reportingFailure = false;
}

bool LogWriter::writeLine(const QString& folder, const QString& prefix, QByteArrayView latin1,
                          QString& failure) {
    const platform::Clock::Reading now = platform::Clock::localReading();
    const QString family = folder + QLatin1Char('/') + prefix;
    OpenLog* log = keptDayFile(family, now.date);
    if (!log || log->size > DailyLogRolloverBytes)
        log = dayFileWithRoom(folder, prefix, now.date, log, failure);
    if (!log)
        return false;
    // The line is put together once, as the bytes written.
    QByteArray line(LogTimeStampSize + 2 + latin1.size() + 2, Qt::Uninitialized);
    char* out = putLogTimeStamp(line.data(), now.time);
    out = std::copy_n(": ", 2, out);
    out = std::copy_n(latin1.data(), latin1.size(), out);
    std::copy_n("\r\n", 2, out);
    // Written straight to the descriptor: a write that the disk cuts short leaves QFile no
    // reason to give, where the system's error is the one the person needs.
    if (!platform::writeAll(log->file->handle(), line)) {
        failure = QStringLiteral("Cannot write the log file %1: %2").arg(log->path, systemReason());
        m_openLogs.erase(family);
        return false;
    }
    return true;
}

// The family's day file for `date`, opened (or `kept` when given) and, once it is full, moved
// aside for a fresh one.
LogWriter::OpenLog* LogWriter::dayFileWithRoom(const QString& folder, const QString& prefix,
                                               const QDate& date, OpenLog* kept, QString& failure) {
    const QString family = folder + QLatin1Char('/') + prefix;
    const QString folderPath = logsRoot() + QLatin1Char('/') + folder;
    const QString dayPath = dayFileOf(folderPath + QLatin1Char('/') + prefix, date);
    OpenLog* log = kept ? kept : openDayFile(family, folderPath, dayPath, date, failure);
    if (!log || log->size <= DailyLogRolloverBytes)
        return log;
    // Another of our processes may have moved the full file aside already; then the file now
    // at the path is its fresh one, to be written, not moved again.
    const bool stillAtPath = isSameFile(dayPath, *log);
    m_openLogs.erase(family);
    if (stillAtPath && !rollOver(folderPath, dayPath, dayStampOf(date), prefix, failure))
        return nullptr;
    return openDayFile(family, folderPath, dayPath, date, failure);
}

// The family's day file kept open from the line before, while it is still `date`'s and still
// on disk, with its length read from the open file (which every process appending to it
// lengthens); nothing on the first line of the day or once the file was removed.
LogWriter::OpenLog* LogWriter::keptDayFile(const QString& family, const QDate& date) {
    const auto kept = m_openLogs.find(family);
    if (kept == m_openLogs.end())
        return nullptr;
    OpenLog& open = kept->second;
    struct stat onDisk {};
    if (open.date == date && ::fstat(open.file->handle(), &onDisk) == 0 && onDisk.st_nlink > 0) {
        open.size = onDisk.st_size;
        return &open;
    }
    m_openLogs.erase(kept);
    return nullptr;
}

LogWriter::OpenLog* LogWriter::openDayFile(const QString& family, const QString& folderPath,
                                           const QString& dayPath, const QDate& date,
                                           QString& failure) {
    if (!platform::makePrivateFolder(folderPath)) {
        failure = QStringLiteral("Cannot create the log folder %1").arg(folderPath);
        return nullptr;
    }
    // Someone who can write in the log folder must not be able to make the log write into
    // another file of the user's: a link or a file that is not ours is refused.
    auto file = std::make_unique<QFile>();
    struct stat opened {};
    if (!platform::openOwnFileToAppend(*file, dayPath, platform::PrivateFileMode, failure))
        return nullptr;
    if (::fstat(file->handle(), &opened) != 0) {
        failure = QStringLiteral("Cannot open the log file %1: %2").arg(dayPath, systemReason());
        return nullptr;
    }
    OpenLog& log = m_openLogs[family];
    log = {dayPath, date, std::move(file), opened.st_dev, opened.st_ino, opened.st_size};
    return &log;
}

bool LogWriter::isSameFile(const QString& path, const OpenLog& log) {
    struct stat onDisk {};
    return ::stat(QFile::encodeName(path).constData(), &onDisk) == 0 &&
           onDisk.st_dev == log.device && onDisk.st_ino == log.inode;
}

// Moves the full day's file aside under "_<n>". The number starts at the count of the day's
// files in the folder, less one, and takes the next free one: after old files were removed
// the count can name a file that still exists, and the day's log must not stop there.
bool LogWriter::rollOver(const QString& folderPath, const QString& dayPath, const QString& dayStamp,
                         const QString& prefix, QString& failure) {
    const QFileInfoList files = QDir(folderPath).entryInfoList(QDir::Files);
    int dayFiles = 0;
    qint64 totalBytes = 0;
    for (const QFileInfo& file : files) {
        if (file.fileName().contains(dayStamp, Qt::CaseInsensitive))
            ++dayFiles;
        totalBytes += file.size();
    }
    const QString stem = dayPath.chopped(int(QStringLiteral(".log").size()));
    int number = dayFiles - 1;
    QString target;
    do {
        target = stem + QLatin1Char('_') + QString::number(number++) + QStringLiteral(".log");
    } while (QFileInfo::exists(target));
    if (!QFile::rename(dayPath, target)) {
        failure = QStringLiteral("Cannot move the log file %1 to %2").arg(dayPath, target);
        return false;
    }
    if (m_settings.MaintenanceOnExit && totalBytes / DailyLogRolloverBytes > m_settings.MaxLogSize)
        removeOldFiles(folderPath, prefix);
    return true;
}

// Removes this family's files dated before today less the retention days. The date is the
// eight characters after the prefix; other families in the folder keep their own files.
void LogWriter::removeOldFiles(const QString& folderPath, const QString& prefix) {
    const QString cutoff =
        dayStampOf(platform::Clock::today().addDays(-logRetentionDays(m_settings)));
    QDir folder(folderPath);
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("*")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString stamp = name.mid(prefix.size(), 8);
        if (stamp.size() == 8 && stamp < cutoff)
            folder.remove(name);
    }
}

} // namespace kl::base
