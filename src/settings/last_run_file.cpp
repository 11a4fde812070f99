/*
 * Two small file writers. One replaces the one-line last-run note in the data folder in a single
 * replace step. The other appends one audit line to a file opened with owner-only mode 0600. Both
 * write Latin-1 lines ending in CR LF through platform::latin1CrlfLines.
 */
#include "settings/last_run_file.h"

#include <QFile>

#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/file_name_case.h"
#include "platform/own_file.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "settings/ini_access.h"
#include "settings/running_version.h"
#include "state/app_context.h"

namespace kl::settings {

void subWriteLastRunFile(state::AppContext& app) {
    const QString line = QStringLiteral("VQ v") + strRunningVersion() +
                         QStringLiteral(" was last run ") +
                         base::strGeneralDateTime(platform::Clock::now());
    QString failure;
    // The failure text is collected but not used, so a failed replace leaves no trace.
    platform::replaceFileAtomically(dataFilePath(app.settings, QStringLiteral("AAA_LastRun.TXT")),
                                    platform::latin1CrlfLines({line}), DataFileMode, failure);
}

void subAppendAuditFile(base::ErrorReporter& errors, const QString& path, const QString& line) {
    if (base::blnIsBlankText(line))
        return;
    QFile file;
    const QByteArray bytes = platform::latin1CrlfLines({line});
    QString failure;
    // An audit file names employees: readable by its owner alone.
    if (platform::openOwnFileToAppend(file, platform::findFileIgnoringCase(path), 0600, failure)) {
        // A short write or a failed flush both count as failure, and the QFile error text becomes
        // the reported reason.
        if (file.write(bytes) == bytes.size() && file.flush())
            return;
        failure = file.errorString();
    }
    errors.subReportError(false, QStringLiteral("basThisApp"),
                          QStringLiteral("subAppendAuditFile(%1)").arg(path), QString(),
                          base::ErrorNumber::PathFileAccess, failure);
}

} // namespace kl::settings
