/*
 * Carries one cloud command from request to outcome. runCommand picks the API version from the
 * integration name, refuses a plain-http endpoint before any request, and builds a CloudCall
 * joining this command's requests, the status, organisation and tables kept on the object, and the
 * caller's result text. runFlow finds the command's row, picks its cell by version and APIMode,
 * and hands the call to the flow the constructor registered. Afterwards a flow's run error is
 * reported, or else the connection settings record success or failure. subTestCloudAPI runs the
 * subscription check and shows its findings in a message box.
 */
#include "cloud/tempovant_cloud_api.h"

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/value_helpers.h"
#include "cloud/cloud_account_commands.h"
#include "cloud/cloud_clocking_upload.h"
#include "cloud/cloud_list_download.h"
#include "cloud/cloud_master_commands.h"
#include "cloud/cloud_page_download.h"
#include "cloud/cloud_requests.h"
#include "command_run/run_session.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/http/url_text.h"
#include "settings/command_names.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

const QString Module = u"basThisApp"_s;
const QString Procedure = u"blnTempovantCloudAPI"_s;

// Exact, case-insensitive names only: a name with spaces around it, or any other integration,
// gives no version, and runCommand then sends nothing and records a failure.
std::optional<CloudApiVersion> versionOf(const QString& integrationMode) {
    if (integrationMode.compare(u"Tempovant Cloud APIv1(Pull)"_s, Qt::CaseInsensitive) == 0)
        return CloudApiVersion::V1;
    if (integrationMode.compare(u"Tempovant Cloud APIv2"_s, Qt::CaseInsensitive) == 0)
        return CloudApiVersion::V2;
    return std::nullopt;
}

QString nowText() {
    return platform::Clock::now().toString(u"HH:mm:ss dd/MM/yyyy"_s);
}

// Why the call failed when the status text cannot say it: a failure that was not the
// service's answer, or its last request brought something else (a 204, a redirect, a page, an
// empty 200 where JSON belongs) or no answer (refused, certificate not trusted,
// answer too long ...) or a status the text has no words for. Empty when the text says it.
QString failureBeyondStatus(const CloudCall& call, const CloudRequests& requests) {
    if (!call.downloadFailure.isEmpty())
        return call.downloadFailure;
    // For an answered 418 the text would be UnknownCloudStatusText, so the request's own failure
    // explains it instead.
    if (!requests.answered() || requests.notTheAnswer() ||
        strCloudStatusText(qint16(requests.lastStatus())) == UnknownCloudStatusText)
        return requests.lastFailure();
    return {};
}

} // namespace

TempovantCloudApi::TempovantCloudApi(const command_run::FamilyServices& services,
                                     CloudApiPeers peers, platform::http::HttpTimeouts timeouts,
                                     device_common::ClockingStore* clockings)
    : m_services(services), m_peers(std::move(peers)), m_timeouts(timeouts),
      m_clockings(clockings) {
    // A command with no entry here reaches the "not built yet" report in runFlow whenever its cell
    // says it runs.
    m_flows[model::Command::Poll] = runStatusPoll;
    m_flows[model::Command::DownloadWithClear] = runDownloadClockings;
    m_flows[model::Command::UploadClockingsToCloud] = runUploadClockingsToCloud;
    m_flows[model::Command::DownloadClockingsFromCloud] = runDownloadClockingsFromCloud;
    m_flows[CheckSubscription] = runSubscriptionCheck;
    m_flows[model::Command::UploadJobs] = runUploadJobs;
    m_flows[model::Command::DownloadJobsFromCloud] = runDownloadJobsFromCloud;
    m_flows[model::Command::DownloadDepartmentsFromCloud] = runDownloadDepartmentsFromCloud;
    m_flows[model::Command::DownloadEmployeesFromCloud] = runDownloadEmployeesFromCloud;
    m_flows[model::Command::UploadJobCostingsToCloud] = runUploadJobCostingsToCloud;
    m_flows[model::Command::UploadEmployeesToCloud] = runUploadEmployeesToCloud;
}

CloudCommandResult TempovantCloudApi::runCommand(model::CommandCode command, QString& result,
                                                 QString& address,
                                                 const command_run::RunSession* session) {
    platform::pumpEvents();
    // Reset so that a command ending before any request, for a missing version, a plain-http
    // address or a mode refusal, reports 400's text rather than the last run's status.
    m_status.StatusCode = 400;
    CloudCommandResult outcome;
    QString failure;
    // Set once a flow's run error is reported, which then keeps the connection record below
    // unchanged.
    bool reported = false;
    const std::optional<CloudApiVersion> version = versionOf(m_peers.link.ConnectionType);
    // The account key goes with every request: it goes over https or not at all.
    const bool ownAddress = command == CheckSubscription && !address.isEmpty();
    // A subscription check of a given address skips this test, as the check tests that address
    // itself.
    if (version && !ownAddress && !platform::http::isHttpsUrl(m_peers.link.APIEndPointURL)) {
        failure = u"the cloud address \"%1\" is not an https address with a host, and the "
                  u"account key is sent over https only"_s.arg(m_peers.link.APIEndPointURL);
    } else if (version) {
        // A clocking download stops with its own clock's run; other commands use the service's
        // token.
        const command_run::CancelToken cancel = session ? session->cancel : m_peers.cancel;
        // A fresh set of requests per command, so answered, unreached and the last status describe
        // this command alone.
        CloudRequests requests(m_services.log, m_peers.link.ConsumerKey, m_timeouts,
                               [cancel] { return cancel.stopped(); });
        CloudCall call{m_services, m_peers.link, requests,         *version,       result,
                       address,    m_status,     m_organisation,   m_tables,       session,
                       cancel,     m_clockings,  m_peers.progress, outcome.learned};
        outcome.succeeded = runFlow(command, call);
        // A succeeded command never counts as unanswered, even when one of its requests was not
        // reached.
        outcome.unanswered = !outcome.succeeded && requests.unreached();
        outcome.answered = requests.answered();
        failure = failureBeyondStatus(call, requests);
        outcome.download = call.download;
        outcome.nothingSent = call.nothingSent;
        outcome.nothingToSend = call.nothingToSend;
        if (call.runError) {
            m_services.errors.subReportError(false, Module, Procedure, QString(),
                                             call.runError->number, call.runError->description);
            reported = true;
        }
    }
    if (!reported)
        recordOutcome(outcome.succeeded);
    outcome.statusText = strCloudStatusText(m_status.StatusCode);
    outcome.failureReason = failure.isEmpty() ? outcome.statusText : failure;
    return outcome;
}

bool TempovantCloudApi::runFlow(model::CommandCode command, CloudCall& call) {
    // A command with no row fails with no report and no reason beyond the status text.
    const CloudCommandRow* row = cloudCommandRow(command);
    if (!row)
        return false;
    switch (cellFor(*row, call)) {
    // When cellFor set runError, APIMode was unreadable, and that error, not a mode refusal,
    // explains the failure.
    case CloudCell::Fails:
        // No request went: the reason is the mode, not a status the service never gave.
        if (!call.runError)
            call.downloadFailure = modeRefusal(command, call) + u": nothing sent"_s;
        return false;
    case CloudCell::Skipped:
        call.result = u"Skipped command (not applicable to this device)"_s;
        call.nothingSent = u"Skipped: "_s + modeRefusal(command, call);
        return true;
    case CloudCell::Runs:
        break;
    }
    const auto flow = m_flows.find(command);
    if (flow != m_flows.end())
        return flow->second(call);
    m_services.errors.subReportError(false, Module, Procedure, QString(), 0,
                                     u"Command %1 on the cloud is not built yet"_s.arg(command));
    return false;
}

// The cell of the version and the APIMode in use. APIMode is read only when the cell depends
// on it; a text that is no number then ends the call.
CloudCell TempovantCloudApi::cellFor(const CloudCommandRow& row, CloudCall& call) const {
    if (call.version == CloudApiVersion::V1)
        return row.version1;
    // When the row says mode does not matter, desktopMode is its answer and APIMode is not read,
    // so a non-numeric one cannot fail it.
    if (!row.modeMatters())
        return row.desktopMode;
    bool numeric = false;
    const qint32 apiMode = base::lngStrToLong(m_peers.link.APIMode, numeric);
    if (!numeric) {
        call.runError = CloudRunError{
            base::ErrorNumber::TypeMismatch,
            u"Type mismatch: APIMode \"%1\" is not a number"_s.arg(m_peers.link.APIMode)};
        return CloudCell::Fails;
    }
    // "0" gives desktopMode, "1" cloudMode, and any other number, such as 2 or -1, otherMode.
    if (apiMode == 0)
        return row.desktopMode;
    return apiMode == 1 ? row.cloudMode : row.otherMode;
}

// "the cloud service in Desktop Mode (APIMode 0) does not take Download Clockings".
QString TempovantCloudApi::modeRefusal(model::CommandCode command, const CloudCall& call) const {
    QString mode = u"version 1"_s;
    if (call.version == CloudApiVersion::V2) {
        // The trimmed text is matched, not the number, so " 1 " reads as Cloud Mode while "01"
        // falls to "APIMode 01".
        const QString apiMode = m_peers.link.APIMode.trimmed();
        mode = apiMode == u"0"_s   ? u"Desktop Mode (APIMode 0)"_s
               : apiMode == u"1"_s ? u"Cloud Mode (APIMode 1)"_s
                                   : u"APIMode "_s + apiMode;
    }
    // In Cloud Mode this reads "the cloud service in Cloud Mode (APIMode 1) does not take"
    // followed by the command's name.
    return u"the cloud service in %1 does not take %2"_s.arg(mode,
                                                             settings::strGetCommmandName(command));
}

void TempovantCloudApi::recordOutcome(bool succeeded) {
    model::ExtDbSettingsRecord& link = m_peers.link;
    link.Connected = succeeded;
    // Success records the time then the date; failure adds the last status text after them.
    link.GetClockersStatus =
        succeeded ? u"API comms at "_s + nowText()
                  : u"API comms failed at "_s + nowText() + strCloudStatusText(m_status.StatusCode);
}

void TempovantCloudApi::subTestCloudAPI(QString& address) {
    QString result;
    const bool succeeded = blnTempovantCloudAPI(CheckSubscription, result, address);
    QString text;
    int style = platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Critical;
    // Any failed run, whatever its cause, gets the same advice to check the endpoint.
    if (!succeeded) {
        text = u"Failed!\r\nCheck API Endpoint URL!"_s;
    } else if (m_status.StatusCode != 200) {
        text = u"Failed!\r\n"_s + result;
    } else {
        const CloudOrganisationRecord& o = m_organisation;
        text = result + u"\r\nTrading Name: "_s + o.TradingName + u"\r\nAccount Holder: "_s +
               o.AccountHolder + u"\r\nExpires: "_s + o.SubscriptionExpires +
               u"\r\nMaxTimeClocks: "_s + QString::number(o.MaxTimeClocks) + u"\r\n"_s;
        if (o.IsTrial)
            text += u"\r\n*** TRIAL ACCOUNT ***"_s;
        style = platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Information;
    }
    // Connected needs both a successful run and status 200, so a 401 answer leaves it false here.
    m_peers.link.Connected = succeeded && m_status.StatusCode == 200;
    platform::dialogs().messageBox(text, style, u"Test API Credentials"_s);
}

} // namespace kl::cloud
