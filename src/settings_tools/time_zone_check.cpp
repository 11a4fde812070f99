/*
 * Runs the time zone update check under a three-step progress window: fetch the details file from
 * the update server, save it, compare its version with the installed one and, on the user's Yes,
 * install it. checkTimeZoneDefinitions does the fetch and write, and offerUpdate makes the
 * comparison and asks. install swaps the version in settings around the apply and rolls it back
 * when the apply fails. Scope guards close the progress window and delete the fetched file on
 * every return.
 */
#include "settings_tools/time_zone_check.h"

#include <QScopeGuard>

#include "base/log_writer.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezone_update/waiting_update.h"
#include "timezones/time_zone_file.h"
#include "timezones/web_files.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

namespace {

const QString Caption = u"Checking for Updates"_s;
const QString Topic = u"Please wait...."_s;
const QString ProfileTitle = u"Time Zone Profile Information"_s;
// The reason a file was not installed quotes the line at fault, which came from the server.
constexpr qsizetype MaxReasonCharacters = 300;

// `value` is the step reached: 1 once the request starts, 2 once the file arrived, 3 on failure.
void showStep(state::AppContext& app, const QString& info, qint32 value) {
    app.progressWindow().subFormProgressUpdate(Caption, Topic, info, true, true, 3, value);
}

// A server that answered that the file is not there was reached: the address is what to
// check, not the connection.
void showFailure(state::AppContext& app, const QString& address, bool notFound) {
    // When notFound is false, every failure, including a reply lacking a [DETAILS] section, gets
    // the connection message.
    const QString text = notFound ? u"%1 was not found at %2\r\n\r\nCheck the Server URL."_s.arg(
                                        timezones::TimeZoneDetailsFile, address)
                                  : u"Failed to connect to version server...\r\n\r\n"
                                    u"Check Internet connection or try again later."_s;
    showStep(app, text, 3);
    platform::dialogs().messageBox(text, Style::OkOnly | Style::Information,
                                   u"Time Zones Profile Information"_s);
}

// Installs the fetched file's zones; false (the settings read back from KVDClock.ini) when
// they did not load, with the reason in `failure`.
bool install(state::AppContext& app, const QString& available, QString& failure) {
    // The fetched version is set before the apply and the previous one put back when it fails, so
    // a failed install keeps the installed version. The settings files are then read again.
    const QString installed = app.settings.VersionLastTimeZoneDetails;
    app.settings.VersionLastTimeZoneDetails = available;
    if (timezone_update::subApplyWaitingTimeZoneUpdate(
            app, timezone_update::WaitingUpdateSave::WriteAndReadBack, &failure))
        return true;
    app.settings.VersionLastTimeZoneDetails = installed;
    settings::blnReadIniFiles(app);
    return false;
}

void offerUpdate(state::AppContext& app) {
    QString available = timezones::strGetWEBFileDetail(app, u"DETAILS"_s, u"Version"_s,
                                                       timezones::TimeZoneDetailsFile);
    QString released = timezones::strGetWEBFileDetail(app, u"DETAILS"_s, u"Created"_s,
                                                      timezones::TimeZoneDetailsFile);
    // A missing key reads as one blank, which differs from every installed version.
    if (available.isEmpty())
        available = u" "_s;
    if (released.isEmpty())
        released = u" "_s;
    const QString installed = app.settings.VersionLastTimeZoneDetails;
    // Versions compare ignoring case, so "v2" and "V2" count as the same and nothing is offered.
    if (installed.compare(available, Qt::CaseInsensitive) == 0) {
        platform::dialogs().messageBox(u"Current Version %1\r\nLatest Version %1\r\n\r\n"
                                       u"No update required."_s.arg(available),
                                       Style::OkOnly | Style::Information, ProfileTitle);
        return;
    }
    const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
        u"Current Version %1 loaded\r\nAvailable Version %2 (Released %3)\r\n\r\n"
        u"Download updated Time Zone profiles now?"_s.arg(installed, available, released),
        Style::YesNoCancel | Style::Information, ProfileTitle);
    // No, Cancel, or a Cancel made on the progress window ends here without installing.
    if (answer != platform::MsgBoxAnswer::Yes || app.progressWindow().pblnCancelSelMade())
        return;
    QString failure;
    // The reason is passed through textForLog with the MaxReasonCharacters limit before it is
    // shown.
    if (install(app, available, failure))
        platform::dialogs().messageBox(u"Time Zone Profiles Updated."_s,
                                       Style::OkOnly | Style::Information, ProfileTitle);
    else
        platform::dialogs().messageBox(u"The Time Zone profiles were not updated.\r\n\r\n%1"_s.arg(
                                           base::textForLog(failure, MaxReasonCharacters)),
                                       Style::OkOnly | Style::Critical, ProfileTitle);
}

} // namespace

void checkTimeZoneDefinitions(state::AppContext& app, const QString& updateUrl,
                              const platform::http::HttpTimeouts& timeouts) {
    base::ProgressWindow& progress = app.progressWindow();
    progress.subFormStartProgress(Caption, Topic, QString(), true, true, u"SMALL"_s);
    // Guards run in reverse order of declaration, so the fetched file is deleted before the
    // progress window closes, on every return below.
    const auto closeProgress = qScopeGuard([&progress] { progress.subFormCloseProgress(); });
    const auto removeFile = qScopeGuard([] { timezones::subDeleteTimeZoneUpdateTxt(); });
    showStep(app, u"(Requesting version information from server....Please wait)"_s, 1);
    bool notFound = false;
    bool success = false;
    QString reply;
    timezones::subGetWEBFile(app, updateUrl, timezones::TimeZoneDetailsFile, notFound, success,
                             timeouts, reply);
    // Cancel is heard only once the fetch returns; nothing is shown, and the guards still clean
    // up.
    if (progress.pblnCancelSelMade())
        return;
    if (!success || !reply.contains(u"[DETAILS]"_s, Qt::CaseInsensitive)) {
        showFailure(app, u"http://"_s + updateUrl, notFound);
        return;
    }
    showStep(app, u"Time Zone information retrieved."_s, 2);
    // A file that cannot be written ends the check without a box here and without recording the
    // check time.
    if (!timezones::blnWriteWEBFile(app, timezones::TimeZoneDetailsFile, reply))
        return;
    // The check time is recorded in memory before the user is asked, so it is set even when they
    // decline or the install fails.
    app.settings.TimeZoneUpdateDone = base::strGeneralDateTime(platform::Clock::now());
    offerUpdate(app);
}

} // namespace kl::settings_tools
