/*
 * Builds the text of error reports and sends reports and notices to the audit log, to the run log
 * feed and, when someone may be waiting, to a message box. ErrorReporter keeps references to the
 * log writer, the settings and the run flags. It therefore reads their current values at each
 * call, and they must outlive it. subShowErrorBox and subMsgCritical both pass through
 * subMsgBoxLogged, which applies mayShowBox.
 */
#include "base/error_reporter.h"

#include "base/log_writer.h"
#include "base/run_log_feed.h"
#include "base/scheduled_work.h"
#include "model/run_flags.h"
#include "model/settings_record.h"
#include "platform/dialogs.h"

namespace kl::base {

using platform::MsgBoxStyle::Critical;
using platform::MsgBoxStyle::Exclamation;
using platform::MsgBoxStyle::Information;

QString strBuildErrorMessage(const QString& module, const QString& procedure, const QString& source,
                             qint64 number, const QString& description, QString& title) {
    const QString trimmedModule = module.trimmed();
    // A module that is only blanks is dropped together with its colon: module " " with procedure
    // "Save" gives "Save".
    const QString place =
        (trimmedModule.isEmpty() ? QString() : trimmedModule + QLatin1Char(':')) + procedure;

    // The title keeps the untrimmed module. When either part is empty, the other is trimmed, so
    // "Main" with "" gives "Main".
    if (!module.isEmpty() && !procedure.isEmpty())
        title = module + QStringLiteral(" - ") + procedure;
    else
        title = (module + procedure).trimmed();

    // For these numbers the source and place are left out, but the title has still been set above.
    if (number == 0 || number == ComponentErrorBase)
        return description;
    QString text = QStringLiteral("Error ") + QString::number(number);
    if (!source.isEmpty())
        text += QStringLiteral(" (") + source + QLatin1Char(')');
    // Number 53, source "IO", module "Files" and procedure "Open" give "Error 53 (IO) in
    // Files:Open", then CRLF and the description.
    return text + QStringLiteral(" in ") + place + QStringLiteral("\r\n") + description;
}

ErrorReporter::ErrorReporter(LogWriter& log, const model::SettingsRecord& settings,
                             const model::RunFlags& flags)
    : m_log(log), m_settings(settings), m_flags(flags) {}

void ErrorReporter::subReportError(bool show, const QString& module, const QString& procedure,
                                   const QString& source, qint64 number,
                                   const QString& description) {
    QString title;
    const QString text =
        strBuildErrorMessage(module, procedure, source, number, description, title);
    // The audit line needs both settings on. The run log feed always gets the bare description,
    // not the full report text.
    if (m_settings.LogGeneralErrors && m_settings.AuditLogEnabled)
        m_log.subWriteLog(GeneralLogsFolder, AuditPrefix, text);
    RunLogFeed::feed(*this, description);
    if (show && !m_flags.UnattendedMode && !m_settings.RepeatEnabled)
        platform::dialogs().messageBox(text, Exclamation, title);
}

void ErrorReporter::subMsgBoxLogged(const QString& prompt, int style, const QString& title) {
    m_log.subWriteLog(GeneralLogsFolder, AuditPrefix, prompt);
    RunLogFeed::feed(*this, prompt);
    if (mayShowBox())
        platform::dialogs().messageBox(prompt, style == 0 ? Information : style, title);
}

void ErrorReporter::subLogNotice(const QString& text) {
    m_log.subWriteLog(GeneralLogsFolder, AuditPrefix, text);
    RunLogFeed::feed(*this, text);
}

void ErrorReporter::subMsgCritical(const QString& prompt, const QString& title) {
    subMsgBoxLogged(prompt, Critical, title);
}

void ErrorReporter::subShowErrorBox(const QString& procedure, qint64 number,
                                    const QString& description) {
    subMsgBoxLogged(QString::number(number) + QStringLiteral(" - ") + description, Critical,
                    QStringLiteral("ERROR - ") + procedure);
}

// A command-line run never waits for a person, not even while the re-sync pause holds the
// schedule, and neither does the schedule's own work; in repeat mode a box waits only while a
// person holds the schedule (the settings are open).
bool ErrorReporter::mayShowBox() const {
    if (nobodyWaitsForBoxes(m_flags))
        return false;
    return !m_settings.RepeatEnabled || m_flags.RepeatOnHold;
}

} // namespace kl::base
