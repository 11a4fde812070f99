/*
 * Runs the online time-zone update in two ways: subCheckTimeZoneUpdateDue first decides from the
 * settings whether one is due and stamps TimeZoneUpdateDone afterwards, while
 * subAutoTimeZoneUpdate runs it straight away. Both set m_running for the run's length, so a call
 * that comes from an event a progress line let run returns at once. runUpdate fetches and checks
 * the definitions and writes them as TimeZoneDetails.txt. It applies that file through
 * subApplyWaitingTimeZoneUpdate only when its version is new. The update windows instead fetch
 * with subGetUpdatedTimeZoneFile, keep the accepted body in m_latestTimeZoneInfo and write it
 * later.
 */
#include "timezone_update/time_zone_update.h"

#include <QScopeGuard>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezone_update/waiting_update.h"
#include "timezones/definitions_check.h"
#include "timezones/time_zone_file.h"
#include "timezones/web_files.h"

namespace kl::timezone_update {

namespace {

const QString Module = QStringLiteral("basThisApp");

void progress(state::AppContext& app, const QString& text) {
    state::subShowProgressInfo(app, text, false);
}

} // namespace

TimeZoneUpdate::TimeZoneUpdate(state::AppContext& app, platform::http::HttpTimeouts timeouts)
    : m_app(app), m_timeouts(timeouts) {}

// Any text other than "1", "2" or "3" gives 0, so an update stamped today is skipped and one
// stamped yesterday (1 day > 0) runs.
int TimeZoneUpdate::periodDays(const QString& period) {
    if (period == QLatin1String("1"))
        return 7;
    if (period == QLatin1String("2"))
        return 30;
    if (period == QLatin1String("3"))
        return 354;
    return 0;
}

void TimeZoneUpdate::subCheckTimeZoneUpdateDue() {
    if (m_running)
        return;
    bool valid = false;
    const double method = base::funcStrToDouble(m_app.settings.TimeZoneUpdateMethod, valid);
    // A method that is no number is reported and nothing runs.
    if (!valid) {
        m_app.reporter.subReportError(
            false, Module, QStringLiteral("subCheckTimeZoneUpdateDue()"), QString(),
            base::ErrorNumber::TypeMismatch,
            QStringLiteral("TimeZoneUpdateMethod \"%1\" is not a number")
                .arg(base::textForLog(m_app.settings.TimeZoneUpdateMethod)));
        return;
    }
    // A number other than 1 means the automatic update is off.
    if (method != 1)
        return;
    bool isDate = false;
    const QDateTime done = base::funcStrToDate(m_app.settings.TimeZoneUpdateDone, isDate);
    // Example: period "1" gives 7, so a stamp 7 days back gives 7 <= 7 and is skipped, while one 8
    // days back runs. A stamp that is no date skips this test, so the update runs.
    if (isDate && done.date().daysTo(platform::Clock::today()) <=
                      periodDays(m_app.settings.TimeZoneUpdatePeriod))
        return;
    m_running = true;
    // The guard clears m_running on every way out of this scope.
    const auto finished = qScopeGuard([this] { m_running = false; });
    runUpdate({});
    // The stamp is set whatever runUpdate returned, so a failed update is not tried again until
    // the period has passed once more.
    m_app.settings.TimeZoneUpdateDone = base::strGeneralDateTime(platform::Clock::now());
    settings::subWriteIniAndReadBackInAndLeaveOpen(m_app, true);
}

bool TimeZoneUpdate::subAutoTimeZoneUpdate(const std::function<bool()>& stopWhen) {
    if (m_running)
        return false;
    m_running = true;
    const auto finished = qScopeGuard([this] { m_running = false; });
    return runUpdate(stopWhen);
}

bool TimeZoneUpdate::runUpdate(const std::function<bool()>& stopWhen) {
    progress(m_app, QStringLiteral("Looking for Timezone updates..."));
    m_app.lamps.subShowCloudSendLight();
    QString text;
    // Every false return here leaves the table and the stored version as they were.
    if (!fetchDefinitions(text, stopWhen))
        return false;
    m_app.lamps.subShowCloudReceiveLight();
    if (!timezones::blnWriteWEBFile(m_app, timezones::TimeZoneDetailsFile, text))
        return false;
    const QString version =
        timezones::strGetWEBFileDetail(m_app, QStringLiteral("DETAILS"), QStringLiteral("Version"),
                                       timezones::TimeZoneDetailsFile);
    const QString previous = m_app.settings.VersionLastTimeZoneDetails;
    // When the versions match (case ignored), the file just written is deleted and nothing is
    // reloaded.
    if (version.compare(previous, Qt::CaseInsensitive) == 0) {
        progress(m_app, QStringLiteral("All good, no update required :-)"));
        timezones::subDeleteTimeZoneUpdateTxt();
        return true;
    }
    // Set before the apply, so the settings save stores the new version together with the new
    // zones.
    m_app.settings.VersionLastTimeZoneDetails = version;
    if (!subApplyWaitingTimeZoneUpdate(m_app, WaitingUpdateSave::WriteAndReadBack)) {
        // Restored on failure, so the next run still sees the server's version as new and tries
        // again.
        m_app.settings.VersionLastTimeZoneDetails = previous;
        return false;
    }
    progress(m_app, QStringLiteral("Success, Timezone updates completed!"));
    return true;
}

bool TimeZoneUpdate::fetchDefinitions(QString& text, const std::function<bool()>& stopWhen) {
    bool notFound = false;
    bool success = false;
    timezones::subGetWEBFile(m_app, m_app.settings.AppUpdateURL, timezones::TimeZoneDetailsFile,
                             notFound, success, m_timeouts, text, stopWhen);
    // The "[DETAILS]" test turns away a successful answer that is no definitions file before the
    // fuller check, which reports its fault.
    return success && text.contains(QLatin1String("[DETAILS]"), Qt::CaseInsensitive) &&
           definitionsUsable(text, QStringLiteral("subAutoTimeZoneUpdate()"));
}

bool TimeZoneUpdate::definitionsUsable(const QString& text, const QString& procedure) {
    QString failure;
    if (timezones::checkDefinitionsText(text, failure))
        return true;
    m_app.reporter.subReportError(
        false, Module, procedure, QString(), base::ErrorNumber::TypeMismatch,
        base::textForLog(QStringLiteral("the downloaded time-zone definitions were not applied: ") +
                         failure));
    return false;
}

void TimeZoneUpdate::subGetUpdatedTimeZoneFile(const QString& url, bool& notFound, bool& success) {
    QString text;
    timezones::subGetWEBFile(m_app, url, QString(), notFound, success, m_timeouts, text);
    // The tests short-circuit, so definitionsUsable reports only on a body that came back with
    // success and holds the section header.
    success = success && text.contains(QLatin1String("[TIMEZONE_DETAILS]"), Qt::CaseInsensitive) &&
              definitionsUsable(text, QStringLiteral("subGetUpdatedTimeZoneFile(%1)").arg(url));
    // A failed fetch leaves this unchanged, so it keeps the last accepted body.
    if (success)
        m_latestTimeZoneInfo = text;
}

bool TimeZoneUpdate::blnWriteUpdatedTimezoneFile(const QString& text) {
    return timezones::blnWriteWEBFile(m_app, timezones::TimeZoneDetailsFile, text);
}

bool TimeZoneUpdate::subDLSUpdate() {
    bool notFound = false;
    bool success = false;
    subGetUpdatedTimeZoneFile(m_app.settings.AppUpdateURL + timezones::TimeZoneDetailsFile,
                              notFound, success);
    // m_latestTimeZoneInfo is read only after a successful fetch, so a failed one never writes an
    // older body.
    return success && blnWriteUpdatedTimezoneFile(m_latestTimeZoneInfo);
}

} // namespace kl::timezone_update
