#include "comms/run_files.h"

#include <QFile>
#include <QLocale>

#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "platform/clock.h"
#include "platform/file_in_use.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

QString RunFiles::runFilePath(const QString& folder, QLatin1StringView name) {
    if (folder.trimmed().isEmpty())
        return QString();
    return app::strFileAppendName(folder, u"/"_s, name);
}

void RunFiles::setPaths() {
    const QString folder = settings::strDataFolder(m_app.settings);
    m_app.run.RunLogPath = runFilePath(folder, RunLogName);
    m_app.run.StatusFilePath = runFilePath(folder, StatusFileName);
}

void RunFiles::subClearRunFiles() {
    const QString folder = settings::strDataFolder(m_app.settings);
    QString ignored;
    for (const QString& path : {m_app.run.RunLogPath, runFilePath(folder, FinishedRunLogName),
                                m_app.run.StatusFilePath}) {
        if (!path.isEmpty())
            platform::removeFileUnlessInUse(path, ignored);
    }
}

void RunFiles::subWriteResultCsvLine(const QString& date, const QString& time,
                                     const QString& clockId, const QString& clockName,
                                     const QString& connection, const QString& message) {
    const QString line =
        QStringList{date, time, clockId, clockName, connection, message}.join(u',');
    QString failure;
    if (!appendLine(m_app.run.StatusFilePath, line, failure))
        m_app.reporter.subReportError(false, u"frmComms"_s, QString(), QString(),
                                      app::ErrorNumber::PathFileAccess, failure);
}

void RunFiles::subWriteRunLogLine(const QString& text) {
    QString failure;
    if (!appendLine(m_app.run.RunLogPath, text, failure))
        m_app.reporter.subReportError(false, u"frmComms"_s, QString(), QString(),
                                      app::ErrorNumber::PathFileAccess, failure);
}

void RunFiles::subFinishRunLog() {
    const QString errorFile =
        runFilePath(settings::strDataFolder(m_app.settings), FinishedRunLogName);
    subWriteRunLogLine(u"Finished"_s);
    if (errorFile.isEmpty() || m_app.run.RunLogPath.isEmpty())
        return;
    QString ignored;
    platform::removeFileUnlessInUse(errorFile, ignored);
    // The rename refuses to overwrite, so an ERROR.TXT that could not go stays untouched.
    QFile::rename(m_app.run.RunLogPath, errorFile);
}

void RunFiles::writeStatusHeader() {
    QString failure;
    if (!appendLine(m_app.run.StatusFilePath, StatusHeader, failure))
        m_app.reporter.subReportError(false, u"frmComms"_s, QString(), QString(),
                                      app::ErrorNumber::PathFileAccess, failure);
}

void RunFiles::writeRunLine(const QString& message) {
    const QDateTime now = platform::Clock::now();
    const QLocale c = QLocale::c();
    subWriteResultCsvLine(c.toString(now.date(), u"ddMMyyyy"_s),
                          c.toString(now.time(), u"HH:mm:ss"_s), QString(), QString(), QString(),
                          message);
}

bool RunFiles::appendLine(const QString& path, const QString& text, QString& failure) {
    if (path.isEmpty()) {
        failure = u"No data folder is set, so the command-line run files cannot be written"_s;
        return false;
    }
    if (platform::isFileInUse(path)) {
        failure = path + u": the file is in use by another program"_s;
        return false;
    }
    QFile file(path);
    const QByteArray bytes = platform::latin1CrlfLines({text});
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() &&
        file.flush())
        return true;
    failure = path + u": "_s + file.errorString();
    return false;
}

} // namespace kl::comms
