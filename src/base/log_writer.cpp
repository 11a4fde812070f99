#include "base/log_writer.h"

#include <algorithm>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include "model/settings_record.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

namespace kl::app {

namespace {

QString logsRoot() {
    return platform::programPath(QStringLiteral("Logs"));
}

QString dayStampOf(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// "hh:mm:ss AMPM": 12-hour clock with the English designator, whatever the system locale.
QString logTimeStamp(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("hh:mm:ss AP"));
}

constexpr mode_t LogFileMode = 0600;

} // namespace

qint64 logRetentionDays(const settings::SettingsRecord& settings) {
    return std::max<qint64>(settings.CleanupOlderThanDays, 1);
}

QString textForLog(const QString& text, qsizetype maxCharacters) {
    QString shown;
    for (const QChar c : text.left(maxCharacters)) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            shown += QStringLiteral("[%1]").arg(int(code), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    if (text.size() > maxCharacters)
        shown += QStringLiteral(" ... (%1 characters)").arg(text.size());
    return shown;
}

QString withSecretsMasked(QString text) {
    static const QRegularExpression Secret(
        QStringLiteral("(\\b(?:\\w*(?:Key|Password)|PWD)=)[^\\r\\n~\\x03]*"),
        QRegularExpression::CaseInsensitiveOption);
    return text.replace(Secret, QStringLiteral("\\1****"));
}

LogWriter::LogWriter(const settings::SettingsRecord& settings) : m_settings(settings) {}

void LogWriter::setFailureHandler(std::function<void(const QString&)> handler) {
    m_failureHandler = std::move(handler);
}

QString LogWriter::dailyLogPath(const QString& folder, const QString& prefix, const QDate& date) {
    return logsRoot() + QLatin1Char('/') + folder + QLatin1Char('/') + prefix + dayStampOf(date) +
           QStringLiteral(".log");
}

void LogWriter::subWriteLog(const QString& folder, const QString& prefix, const QString& text) {
    if (!m_settings.AuditLogEnabled)
        return;
    QString failure;
    if (writeLine(folder, prefix, withSecretsMasked(text), failure) || m_reportingFailure ||
        !m_failureHandler)
        return;
    m_reportingFailure = true;
    m_failureHandler(failure);
    m_reportingFailure = false;
}

bool LogWriter::writeLine(const QString& folder, const QString& prefix, const QString& text,
                          QString& failure) {
    const QString folderPath = logsRoot() + QLatin1Char('/') + folder;
    const QDateTime now = platform::Clock::now();
    const QString dayPath = dailyLogPath(folder, prefix, now.date());
    const QString family = folderPath + QLatin1Char('/') + prefix;
    QFile* file = openDayFile(family, folderPath, dayPath, failure);
    if (file && file->size() > DailyLogRolloverBytes) {
        m_openLogs.erase(family);
        if (!rollOver(folderPath, dayPath, dayStampOf(now.date()), prefix, failure))
            return false;
        file = openDayFile(family, folderPath, dayPath, failure);
    }
    if (!file)
        return false;
    if (::fchmod(file->handle(), LogFileMode) != 0) {
        failure = QStringLiteral("Cannot make the log file %1 private").arg(dayPath);
        m_openLogs.erase(family);
        return false;
    }
    const QByteArray line =
        (logTimeStamp(now.time()) + QStringLiteral(": ") + text + QStringLiteral("\r\n"))
            .toLatin1();
    if (file->write(line) != line.size() || !file->flush()) {
        failure =
            QStringLiteral("Cannot write the log file %1: %2").arg(dayPath, file->errorString());
        m_openLogs.erase(family);
        return false;
    }
    return true;
}

// The day's file, kept open from the line before while it is still the file at `dayPath`;
// otherwise (the first line of the day, or the file was moved or removed meanwhile) opened
// anew.
QFile* LogWriter::openDayFile(const QString& family, const QString& folderPath,
                              const QString& dayPath, QString& failure) {
    struct stat onDisk {};
    const bool exists = ::stat(QFile::encodeName(dayPath).constData(), &onDisk) == 0;
    const auto kept = m_openLogs.find(family);
    if (kept != m_openLogs.end()) {
        const OpenLog& open = kept->second;
        if (exists && open.path == dayPath && onDisk.st_dev == open.device &&
            onDisk.st_ino == open.inode)
            return open.file.get();
        m_openLogs.erase(kept);
    }
    if (!exists && !QDir().mkpath(folderPath)) {
        failure = QStringLiteral("Cannot create the log folder %1").arg(folderPath);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(dayPath);
    struct stat opened {};
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append) ||
        ::fstat(file->handle(), &opened) != 0) {
        failure =
            QStringLiteral("Cannot open the log file %1: %2").arg(dayPath, file->errorString());
        return nullptr;
    }
    OpenLog& log = m_openLogs[family];
    log = {dayPath, std::move(file), opened.st_dev, opened.st_ino};
    return log.file.get();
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

} // namespace kl::app
