#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "cloud/cloud_address.h"
#include "cloud/cloud_status.h"
#include "cloud/cloud_subscription_record.h"
#include "command_run/cancel_token.h"
#include "command_run/family_services.h"
#include "model/clock_findings.h"
#include "model/data_records.h"
#include "model/download_verdict.h"
#include "model/employee_record.h"
#include "model/ext_db_settings.h"
#include "platform/http/http_client.h"

namespace kl::command_run {
struct RunSession;
}
namespace kl::device_common {
class ClockingStore;
}

namespace kl::cloud {

class CloudRequests;

// Where a progress line goes.
using ProgressLine = std::function<void(const QString& line)>;

// A failure that ends a cloud call at once: it is reported, and the dashboard's record of the
// last call keeps its previous value.
struct CloudRunError {
    qint64 number = 0;
    QString description;
};

// The cloud's master data the commands keep between calls: the job costings of the last
// JOBCostingToCloud.txt as the cloud returned them, and the employees last read from the cloud.
struct CloudMasterTables {
    std::vector<model::JobRecord> JobCostingTable;
    std::vector<model::EmployeeRecord> CloudEmployeeTable;
};

// What one command of the cloud dispatcher works with: what the program lends it, the
// integration's settings, the client of the call, the version of the interface, the caller's
// result and address texts and the cloud records the call updates. A flow that meets a
// run-time failure sets `runError` and returns false.
struct CloudCall {
    const command_run::FamilyServices& services;
    // APIEndPointURL, ConsumerKey and the other settings of the integration.
    const model::ExtDbSettingsRecord& link;
    CloudRequests& requests;
    CloudApiVersion version;
    QString& result;
    QString& address;
    ApiStatusRecord& status;
    CloudOrganisationRecord& organisation;
    CloudMasterTables& tables;
    // The clock a clocking download serves, with its deadline and STOP; none outside the
    // per-clock dispatch.
    const command_run::RunSession* session;
    // STOP as the call sees it: the session's, or outside a clock's command the dispatcher's.
    const command_run::CancelToken cancel;
    // Where a clocking download keeps what it brings; none outside the comms engine.
    device_common::ClockingStore* clockings;
    // Where progress lines go outside a clock's command; within one, to its session's reporter.
    const ProgressLine& progressOutsideSession;
    // What a status poll learned of the clock's pending work: the findings of the command's
    // result, written as they are learned.
    model::ClockFindings& learned;
    std::optional<CloudRunError> runError = {};
    // A failure that was not the service's answer (a clocking download's pending record,
    // export files or ceiling; an upload file that is missing), and what a clocking download
    // came to.
    QString downloadFailure = {};
    std::optional<model::DownloadVerdict> download = {};
    // The command does not apply in the service's mode: it sent nothing and owes nothing, in
    // the clock's result words ("Skipped: ..."); empty when it ran.
    QString nothingSent = {};
    // The command had nothing to send, and why ("Nothing to send: ..."): it is carried out.
    QString nothingToSend = {};

    // Shows `line` as the command's progress.
    void progress(const QString& line) const;
};

// The address of `resource` in `group` of the call's version, with the account key and
// `parameters`.
QString callUrl(const CloudCall& call, const QString& group, const QString& resource,
                const QList<QueryParameter>& parameters = {});

// The address of `resource` in the "Timesheets" group, where the clockings go and come.
QString timesheetsUrl(const CloudCall& call, const QString& resource,
                      const QList<QueryParameter>& parameters = {});

// Posts the JSON `body` to `url`; the answer's body when it came with status 200, after the
// receive lamp. The status of any answer is recorded.
std::optional<QString> postAccepted(CloudCall& call, const QString& url, const QByteArray& body);
// The same for an `answer` already come (nothing when none came).
std::optional<QString> acceptedBody(CloudCall& call,
                                    const std::optional<platform::http::HttpResponse>& answer);

// Records the status of the call's last request; whether it brought the service's answer
// (CloudRequests::answerTaken): a 204, a redirect, a page or an empty 200 where JSON belongs is
// not, and the call's failure then says what came, in the result text too ("Error: <request>:
// ...") when `request` names the request.
bool tookAnswer(CloudCall& call, const QString& request = {});

// What came, when an answer is a page of markup (a proxy's or router's login page) where the
// service answers in JSON: "an HTML page ("<html>...")", a piece of it shown. Empty for any
// other body, which the command reads, or not, as it reads the service's.
QString pageAnswer(const QByteArray& body);

// What came, for a reason that names it: "an empty body", else the start of the body quoted,
// each control character shown as "[hh]" so it stays on the reason's line.
QString shownAnswer(const QByteArray& body);

// Adds `note` to the result text, after ", " when the text already holds something.
void addNote(QString& result, const QString& note);

} // namespace kl::cloud
