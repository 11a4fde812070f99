/*
 * Wraps the settings-file load and save in the calls the rest of the program uses, and turns each
 * failure into a logged report under Module plus an optional reason string. Saving, reading and
 * the post-load fix-ups are separate steps. subWriteIniAndReadBackIn chains them in that order.
 * blnLoadIniFiles works on whatever app.settings holds, so it belongs after a read.
 */
#include "settings/settings_cycle.h"

#include <QStringList>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "settings/ini_access.h"
#include "settings/settings_file.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// Module name under which every report from this file is logged, with the procedure name beside
// it.
const QString Module = QStringLiteral("basThisApp");

// The run-time error numbers of these faults in the program's first life.

void report(state::AppContext& app, const char* procedure, qint64 number,
            const QString& description) {
    app.reporter.subReportError(false, Module, QLatin1String(procedure), QString(), number,
                                description);
}

// LocalIP with every dotted part as a plain 16-bit number; false with the fault when a part
// is not one.
bool normalisedAddress(state::AppContext& app, const QString& address, QString& normalised,
                       qint64& number, QString& fault) {
    // An empty LocalIP is valid and stays empty, so an unset address never fails the load.
    if (address.isEmpty()) {
        normalised.clear();
        return true;
    }
    QStringList parts = address.split(QLatin1Char('.'));
    for (QString& part : parts) {
        const std::optional<qint16> value = base::wholeNumber16(part);
        if (!value) {
            // A part that blnIsNumericText accepts but wholeNumber16 rejects gets the Overflow
            // number; any other bad part gets TypeMismatch.
            number = base::blnIsNumericText(part) ? base::ErrorNumber::Overflow
                                                  : base::ErrorNumber::TypeMismatch;
            fault = QStringLiteral("%1 = \"%2\": \"%3\" is not a whole number from -32768 "
                                   "to 32767")
                        .arg(settingsKeyPlace(app, DataSection, QStringLiteral("LocalIP")), address,
                             part);
            return false;
        }
        // Rewriting each part from its parsed value drops leading zeros and any other formatting
        // the parser accepted.
        part = QString::number(*value);
    }
    normalised = parts.join(QLatin1Char('.'));
    return true;
}

} // namespace

bool blnReadIniFiles(state::AppContext& app, QString* reason) {
    QString failure;
    if (readSettingsFile(app, failure))
        return true;
    // Every read failure is reported with the TypeMismatch number, whatever its cause, and the
    // same text goes to the caller.
    report(app, "blnReadIniFiles()", base::ErrorNumber::TypeMismatch, failure);
    if (reason)
        *reason = failure;
    return false;
}

bool blnWriteOutIniFile(state::AppContext& app, QString* reason) {
    QString failure;
    if (writeSettingsFile(app, failure))
        return true;
    report(app, "blnWriteOutIniFile()", base::ErrorNumber::PathFileAccess, failure);
    if (reason)
        *reason = failure;
    return false;
}

bool subWriteOutChangedIniFile(state::AppContext& app, QString* reason) {
    // Short-circuit: the saved-settings snapshot is built and compared only when this version laid
    // the file out; otherwise the save runs unconditionally.
    if (!app.SettingsFileLaidOut || app.SettingsInFile != savedSettingsOf(app))
        return blnWriteOutIniFile(app, reason);
    return true;
}

bool blnLoadIniFiles(state::AppContext& app, QString* reason) {
    // Raised for the whole fix-up and lowered on success and failure alike.
    app.flags.SettingsLoading = true;
    QString address;
    qint64 number = 0;
    QString fault;
    // Normalising into a separate string is what leaves LocalIP untouched when a part fails.
    const bool done = normalisedAddress(app, app.settings.LocalIP, address, number, fault);
    if (done) {
        app.settings.LocalIP = address;
        if (!app.settings.EmailNotificationEnabled)
            emit app.settingsEvents.emailNotificationOff();
    } else {
        report(app, "blnLoadIniFiles()", number, fault);
        if (reason)
            *reason = fault;
    }
    app.flags.SettingsLoading = false;
    return done;
}

bool subWriteIniAndReadBackIn(state::AppContext& app) {
    // No reason strings are passed, so a failure here shows only through the report each step
    // logs.
    return blnWriteOutIniFile(app) && blnReadIniFiles(app) && blnLoadIniFiles(app);
}

void subWriteIniAndReadBackInAndLeaveOpen(state::AppContext& app, bool) {
    subWriteIniAndReadBackIn(app);
}

} // namespace kl::settings
