#pragma once

#include <QString>

namespace kl::model {
struct SettingsRecord;
}
namespace kl::model {
struct RunFlags;
}

namespace kl::base {

class LogWriter;

// The error number that component objects add to their own codes; like 0 it carries no
// meaning of its own, so reports show the description alone.
constexpr qint64 ComponentErrorBase = -2147221504;

// The report text of a trapped error, and its box title through `title`:
// "Error <n> (<source>) in <module>:<procedure>" CRLF "<description>", the source part only
// when there is one, and the description alone for the numbers 0 and ComponentErrorBase.
QString strBuildErrorMessage(const QString& module, const QString& procedure, const QString& source,
                             qint64 number, const QString& description, QString& title);

// Where every procedure hands its trapped errors and the messages that must also reach the
// audit log. Nothing here ever waits for a person during a command-line run or the repeat
// schedule's own work, and in repeat mode only while the schedule is on hold.
class ErrorReporter {
public:
    ErrorReporter(LogWriter& log, const model::SettingsRecord& settings,
                  const model::RunFlags& flags);

    // Logs the report when LogGeneralErrors and AuditLogEnabled are on; shows it (exclamation
    // icon) only when `show` is set and the program is neither unattended nor repeating.
    void subReportError(bool show, const QString& module, const QString& procedure,
                        const QString& source, qint64 number, const QString& description);

    // Logs `prompt` to the audit log, then shows it unless unattended, in the schedule's own
    // work or repeating with the schedule running. Style 0 means an information box with an OK
    // button.
    void subMsgBoxLogged(const QString& prompt, int style, const QString& title);
    // A notice that is no error and asks nothing of anyone, for the audit log and the run log
    // of a command-line run: what the user should know about files the program was given.
    void subLogNotice(const QString& text);
    void subMsgCritical(const QString& prompt, const QString& title);

    // The older procedures' error box: "<number> - <description>" titled "ERROR - <procedure>",
    // critical icon. It goes through subMsgBoxLogged, so it never stops an unattended run.
    void subShowErrorBox(const QString& procedure, qint64 number, const QString& description);

private:
    bool mayShowBox() const;

    LogWriter& m_log;
    const model::SettingsRecord& m_settings;
    const model::RunFlags& m_flags;
};

} // namespace kl::base
