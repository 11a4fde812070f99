/*
 * Wrappers that read and write single keys and whole sections of INI files in the program folder
 * through app.profiles. Each failure becomes either an error box (strGetIniFileDetail,
 * strGetIniFileSection) or a logged-only report (strIniFileRead, subWriteIniFileItem), and the
 * function then returns empty text. A missing key and a failed read therefore look the same to a
 * caller that only sees the result. strReadIniFileItem and subWriteIniFileItem also write audit
 * lines through writeAudit. The reader of the second program-folder file stays silent on failure.
 */
#include "settings/ini_access.h"

#include <optional>

#include "platform/program_folder.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// Used when a caller passes a size of zero or below; strIniFileRead keeps one character fewer, so
// at most 511.
constexpr qint32 DefaultBufferSize = 512;

// Module name given with each logged-only report from this file.
const QString Module = QStringLiteral("basThisApp");

void writeAudit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace

QString kvdClockIniPath() {
    return platform::programPath(QStringLiteral("KVDClock.ini"));
}

QString tempovantIniPath() {
    return platform::programPath(QStringLiteral("Tempovant.ini"));
}

QString strGetIniFileDetail(state::AppContext& app, const QString& section, const QString& key,
                            const QString& path) {
    std::optional<QString> value;
    QString failure;
    // readValue leaves value empty for a missing key; false here means the file itself could not
    // be read, and failure carries the reason shown in the box.
    if (!app.profiles.readValue(path, section, key, value, failure)) {
        app.reporter.subShowErrorBox(QStringLiteral("strGetIniFileDetail"),
                                     base::ErrorNumber::PathFileAccess, failure);
        return QString();
    }
    return value.value_or(QString());
}

QString strGetIniFileSection(state::AppContext& app, const QString& section) {
    QStringList lines;
    QString failure;
    if (!app.profiles.readSection(kvdClockIniPath(), section, lines, failure)) {
        app.reporter.subShowErrorBox(QStringLiteral("strGetIniFileSection"),
                                     base::ErrorNumber::PathFileAccess, failure);
        return QString();
    }
    QString text;
    // Each line gets a NUL after it, so the two lines "a=1" and "b=2" give "a=1\0b=2\0", eight
    // characters; an empty section gives empty text, the same as a failed read.
    for (const QString& line : lines)
        text += line + QChar(0);
    return text;
}

QString strIniFileRead(state::AppContext& app, const QString& section, const QString& key,
                       qint32 bufferSize, const QString& file) {
    // Built before bufferSize is adjusted, so the report shows the size as the caller passed it.
    const QString procedure = QStringLiteral("strIniFileRead(%1, %2, %3, %4)")
                                  .arg(section, key, QString::number(bufferSize), file);
    if (bufferSize <= 0)
        bufferSize = DefaultBufferSize;
    std::optional<QString> value;
    QString failure;
    if (!app.profiles.readValue(file, section, key, value, failure)) {
        app.reporter.subReportError(false, Module, procedure, QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return QString();
    }
    // With the default 512, a 600-character value comes back as its first 511 characters; with
    // bufferSize 1 the result is always empty.
    return value.value_or(QString()).left(bufferSize - 1);
}

QString strReadIniFileItem(state::AppContext& app, const QString& section, const QString& key,
                           qint32 bufferSize) {
    const QString procedure = QStringLiteral("strReadIniFileItem(%1, %2, %3)")
                                  .arg(section, key, QString::number(bufferSize));
    const QString value = strIniFileRead(app, section, key, bufferSize, kvdClockIniPath());
    writeAudit(app, QStringLiteral("exit ") + procedure);
    return value;
}

void subWriteIniFileItem(state::AppContext& app, const QString& section, const QString& key,
                         const QString& value, const QString& file) {
    const QString procedure =
        QStringLiteral("subWriteIniFileItem(%1, %2, %3); gstrIniFileName: %4)")
            .arg(section, key, value, file);
    QString failure;
    // The numeric result is audited before the error check, so the log shows 1 or 0 even for a
    // failed write.
    const qint32 result = lngWriteIniString(app, section, key, value, file, &failure);
    writeAudit(app, QStringLiteral("lngValue: ") + QString::number(result));
    if (result == 0)
        app.reporter.subReportError(false, Module, procedure, QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
    writeAudit(app, QStringLiteral("exit ") + procedure);
}

qint32 lngWriteIniString(state::AppContext& app, const QString& section, const QString& key,
                         const QString& value, const QString& file, QString* failure) {
    QString reason;
    const bool written = app.profiles.writeValue(file, section, key, value, reason);
    // The reason is optional; with nullptr it is dropped and only the 1 or 0 tells the outcome.
    if (failure)
        *failure = reason;
    return written ? 1 : 0;
}

QString strGetTempovantIniFileDetail(state::AppContext& app, const QString& section,
                                     const QString& key) {
    std::optional<QString> value;
    QString failure;
    // Unlike the other readers, a failed read here gives no box and no report.
    if (!app.profiles.readValue(tempovantIniPath(), section, key, value, failure))
        return QString();
    return value.value_or(QString());
}

} // namespace kl::settings
