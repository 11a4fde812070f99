/*
 * Stores the settings a clock reports as one file per clock in the Time Clock Settings folder, and
 * installs a chosen firmware image as application.bin. blnWriteClockFile works out the file name
 * and content from the form of the reply, passes the name parts through blnSafeFilePath, creates
 * the folder and replaces the file atomically. readableJson only adds line breaks and indentation
 * around braces and commas.
 */
#include "settings/clock_files.h"

#include <QFile>
#include <QFileInfo>

#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

const QString Module = QStringLiteral("basThisApp");
constexpr mode_t FirmwareFileMode = 0644;

// Positions in a legacy "Read TimeClock Settings" reply, counted from 0.
constexpr qsizetype SitePartStart = 8;
// With these positions a legacy reply needs at least 24 characters, 19 before the data field and 5
// after it; a reply of exactly 24 has an empty data field.
constexpr qsizetype ClockPartStart = 12;
constexpr qsizetype AddressPartLength = 4;
constexpr qsizetype DataFieldStart = 19;
constexpr qsizetype ReplyTrailerLength = 5;

// Works on single characters, e.g. {"a":1} becomes "{", then four blanks and "a":1, then "}", on
// separate CR LF lines.
QString readableJson(QString json) {
    const QString indent = QStringLiteral("\r\n    ");
    json.replace(QLatin1Char('{'), QLatin1Char('{') + indent);
    json.replace(QLatin1Char(','), QLatin1Char(',') + indent);
    json.replace(QLatin1Char('}'), QStringLiteral("\r\n}"));
    return json;
}

} // namespace

QString clockSettingsFolder() {
    return platform::programPath(QStringLiteral("Time Clock Settings"));
}

bool blnWriteClockFile(state::AppContext& app, const QString& name, const QString& reply) {
    const QString procedure = QStringLiteral("blnWriteClockFile(%1)").arg(name);
    // A blank reply counts as success and leaves any existing file of that clock in place.
    if (base::blnIsBlankText(reply))
        return true;

    QStringList outsideParts;
    QString fileName;
    QByteArray bytes;
    if (name.isEmpty()) {
        // Example: a 30-character reply gives 30 - 5 - 19 = 6 data characters taken from position
        // 19; a reply under 24 characters gives a negative length and is refused.
        const qsizetype dataLength = reply.size() - ReplyTrailerLength - DataFieldStart;
        if (dataLength < 0) {
            app.reporter.subReportError(false, Module, procedure, QString(),
                                        base::ErrorNumber::InvalidArgument,
                                        QStringLiteral("The reply is too short for its data"));
            return false;
        }
        const QString site = reply.mid(SitePartStart, AddressPartLength);
        const QString clock = reply.mid(ClockPartStart, AddressPartLength);
        // The "****" site maps to a fixed file name, and no outside parts go to the safety check
        // in that case.
        if (site == QLatin1String("****")) {
            fileName = QStringLiteral("ClockAAAA-AAAA.ini");
        } else {
            outsideParts = {site, clock};
            fileName = QStringLiteral("Clock%1-%2.ini").arg(site, clock);
        }
        const QString data = reply.mid(DataFieldStart, dataLength);
        // An empty data field leaves bytes empty, and that empty content is what gets written.
        if (!data.isEmpty())
            bytes = platform::latin1CrlfLines(data.split(QLatin1Char('~')));
    } else {
        outsideParts = {name};
        fileName = name + QStringLiteral(".ini");
        bytes = platform::latin1CrlfLines({readableJson(reply)});
    }

    const QString folder = clockSettingsFolder();
    QString path;
    // The site, clock or serial go in as outside parts, so the check can refuse one that is not a
    // plain file name part; the check writes its own audit line.
    if (!blnSafeFilePath(app, folder, outsideParts, fileName, path))
        return false;
    QString failure;
    // Either failure leaves its text in failure, reported under the procedure text that carries
    // the clock name.
    if (!base::subCreateFolder(folder, failure) ||
        !platform::replacePrivateFileAtomically(path, bytes, failure)) {
        app.reporter.subReportError(false, Module, procedure, QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    return true;
}

bool blnCopyToApplicationBin(const QString& chosenPath) {
    const QString target = platform::programPath(QStringLiteral("application.bin"));
    // Compared without regard to case, so choosing the installed image itself succeeds without
    // copying.
    if (chosenPath.compare(target, Qt::CaseInsensitive) == 0)
        return true;
    if (!QFileInfo(chosenPath).isFile())
        return false;
    QFile chosen(chosenPath);
    if (!chosen.open(QIODevice::ReadOnly))
        return false;
    const QByteArray image = chosen.readAll();
    // A read error after a successful open counts as failure, so the replace step is only reached
    // with a complete read.
    if (chosen.error() != QFileDevice::NoError)
        return false;
    QString failure;
    // The closing isFile check makes true also require that application.bin exists after the
    // replace.
    return platform::replaceFileAtomically(target, image, FirmwareFileMode, failure) &&
           QFileInfo(target).isFile();
}

} // namespace kl::settings
