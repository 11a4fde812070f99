#pragma once

#include <QString>

#include "comms/dashboard_neighbours.h"
#include "platform/http/http_client.h"

namespace kl::state {
struct AppContext;
}

namespace kl::timezone_update {

// The online update of the time-zone definitions: TimeZoneDetails.txt fetched from
// "http://" + Settings.AppUpdateURL, applied when its [DETAILS] Version differs from
// Settings.VersionLastTimeZoneDetails. Progress lines let events run, so a timer may call in
// while an update runs: such a call returns at once instead of starting a second update.
class TimeZoneUpdate final : public comms::TimeZoneUpdatePort {
public:
    explicit TimeZoneUpdate(state::AppContext& app, platform::http::HttpTimeouts timeouts = {});

    // Runs the update when TimeZoneUpdateMethod reads as 1 and more calendar days than the
    // period of TimeZoneUpdatePeriod ("0" a day ... "3" 354, any other 0) have begun since
    // TimeZoneUpdateDone (a text that is no date counts as long ago); then stores the present
    // time in TimeZoneUpdateDone, whatever the update's result, and saves the settings.
    void subCheckTimeZoneUpdateDue() override;

    // Fetches the definitions once and, when they pass their checks and their version is new,
    // loads them into the table, stores the version and saves the settings. Progress lines
    // "Looking for Timezone updates...", then "All good, no update required :-)" or "Success,
    // Timezone updates completed!". TimeZoneUpdateDone is not touched. True when the table is
    // now that of the server's definitions. The fetch is abandoned once `stopWhen`, when given,
    // answers true.
    bool subAutoTimeZoneUpdate(const std::function<bool()>& stopWhen) override;

    // The update windows' fetch: the definitions at "http://" + `url` (no scheme), taken only
    // from a 200 answer holding "[TIMEZONE_DETAILS]" whose definitions pass their checks; they
    // are then in latestTimeZoneInfo(). `notFound` is set for a 404.
    void subGetUpdatedTimeZoneFile(const QString& url, bool& notFound, bool& success);
    // The body last accepted by subGetUpdatedTimeZoneFile.
    const QString& latestTimeZoneInfo() const { return m_latestTimeZoneInfo; }
    // Writes `text` as TimeZoneDetails.txt in the program folder (see blnWriteWEBFile).
    bool blnWriteUpdatedTimezoneFile(const QString& text);
    // Fetches the definitions with subGetUpdatedTimeZoneFile and writes them to the program
    // folder, where they wait to be applied; true when they were written.
    bool subDLSUpdate();

    // The days a period setting stands for.
    static int periodDays(const QString& period);

private:
    bool runUpdate(const std::function<bool()>& stopWhen);
    // The definitions text at the update location, checked; false (reported when the fault is
    // in the definitions) when there are none to take.
    bool fetchDefinitions(QString& text, const std::function<bool()>& stopWhen);
    bool definitionsUsable(const QString& text, const QString& procedure);

    state::AppContext& m_app;
    platform::http::HttpTimeouts m_timeouts;
    QString m_latestTimeZoneInfo;
    bool m_running = false;
};

} // namespace kl::timezone_update
