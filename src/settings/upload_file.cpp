/*
 * Reads an upload file's lines and splits each into a nine-character key and the payload after the
 * tenth character, filling app.FileDetailsTable. readUploadFileLines wraps the plain Latin-1 line
 * reader and notes when another user owns the file. blnLoadFileDetails turns the read status into
 * a table state, an error code or a report. After a good read it rebuilds the table and ends it
 * with one empty record.
 */
#include "settings/upload_file.h"

#include <unistd.h>

#include "platform/dialogs.h"
#include "platform/file_name_case.h"
#include "platform/own_file.h"
#include "platform/text_lines.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// The character between key and payload (index 9) is never stored: "000001234,Smith" gives key
// "000001234" and payload "Smith".
constexpr qsizetype KeyLength = 9;
constexpr qsizetype PayloadStart = 10;

// The box is left out when unattended or repeating; the audit line is written either way.
void reportMissingFile(state::AppContext& app, const QString& path) {
    if (!app.flags.UnattendedMode && !app.settings.RepeatEnabled)
        platform::dialogs().messageBox(
            QStringLiteral("Data file is not where it was expected.  The file path it was "
                           "looking for was \r\n") +
                path,
            platform::MsgBoxStyle::Information, QStringLiteral("Loading File ERROR"));
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                        QStringLiteral("ERROR: File not found ") + path);
}

// Same shape as a good load of a file with no usable lines: one empty record and a count of 0.
void resetTable(state::AppContext& app) {
    app.FileDetailsTable.assign(1, model::FileDetailsRecord{});
    app.FileDetailsCount = 0;
}

} // namespace

platform::TextReadStatus readUploadFileLines(base::ErrorReporter& errors, const QString& path,
                                             QStringList& lines, QString& failure) {
    // Goes in as this process's user; a different value after the read means the file has another
    // owner.
    uid_t owner = ::geteuid();
    const platform::TextReadStatus status =
        platform::readPlainLatin1Lines(path, lines, failure, owner);
    // Someone else's file in a shared folder goes to the clocks like the user's own: the user
    // hears whose it was.
    if (status == platform::TextReadStatus::Read && owner != ::geteuid())
        errors.subLogNotice(
            QStringLiteral("%1 belongs to another user, %2: its lines were read as that user "
                           "wrote them")
                .arg(path, platform::userText(owner)));
    return status;
}

bool blnLoadFileDetails(state::AppContext& app, const QString& path) {
    app.FileLoadError = 0;
    QStringList lines;
    QString failure;
    switch (
        readUploadFileLines(app.reporter, platform::findFileIgnoringCase(path), lines, failure)) {
    case platform::TextReadStatus::Read:
        break;
    // The table is not reset here, unlike the other failures.
    case platform::TextReadStatus::Missing:
        reportMissingFile(app, path);
        return false;
    case platform::TextReadStatus::InUse:
        resetTable(app);
        app.FileLoadError = FileLockedError;
        return false;
    case platform::TextReadStatus::Unreadable:
        resetTable(app);
        app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                    QStringLiteral("blnLoadFileDetails(%1)").arg(path), QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return false;
    }

    std::vector<model::FileDetailsRecord>& table = app.FileDetailsTable;
    table.clear();
    // The extra place is for the empty record added after the lines.
    table.reserve(static_cast<size_t>(lines.size()) + 1);
    for (const QString& line : lines) {
        // A line of exactly ten characters is kept with an empty payload.
        if (line.size() < PayloadStart)
            continue;
        table.push_back({line.left(KeyLength), line.mid(PayloadStart)});
    }
    // Counted before the closing empty record is added, so the count leaves it out.
    app.FileDetailsCount = static_cast<qint32>(table.size());
    table.emplace_back();
    return true;
}

} // namespace kl::settings
