#include "cloud/cloud_family_branch.h"

#include <algorithm>

#include "cloud/cloud_service.h"
#include "cloud/cloud_status.h"
#include "command_run/run_session.h"
#include "device_common/download_verdict.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "platform/http/http_client.h"

namespace kl::cloud {

namespace Command = model::Command;

namespace {

using namespace Qt::StringLiterals;

// The commands a cloud clock takes; every other number is not required there.
bool isCloudCommand(model::CommandCode command) {
    return command == Command::Poll || command == Command::DownloadWithClear ||
           command == Command::UploadJobs ||
           (command >= Command::FirstCloudOnly && command <= Command::LastCloudOnly);
}

bool isAnyOf(const QString& code, std::initializer_list<QLatin1StringView> others) {
    return std::any_of(others.begin(), others.end(), [&](QLatin1StringView other) {
        return code.compare(other, Qt::CaseInsensitive) == 0;
    });
}

QString familyName() {
    return model::deviceFamilyText(model::DeviceFamily::Cloud);
}

// Why a command failed, given what it came to, its result text and the STOP it ran under.
QString failureReason(const CloudCommandResult& ran, const QString& resultText,
                      const command_run::CancelToken& cancel) {
    // A run STOP ended says so rather than the status of a request it abandoned; a download
    // STOP ended says what its verdict adds, as every family's does: a clear (here the
    // acknowledgement) it broke off is not taken for done.
    if (cancel.stopped()) {
        if (ran.download && ran.download->reason.startsWith(device_common::DownloadStopped))
            return ran.download->reason;
        return platform::http::HttpStoppedError;
    }
    // A command that failed after the service answered OK (a page that could not be read, an
    // acknowledgement that went wrong) is explained by its own notes, not by that OK.
    if (ran.failureReason == strCloudStatusText(200) && !resultText.isEmpty())
        return resultText;
    return ran.failureReason;
}

} // namespace

// Without the integration the command is not done, and its reason says so.
model::CommandOutcome CloudFamilyBranch::sendCommand(command_run::RunSession& session) {
    const model::CommandCode command = session.command;
    model::CommandOutcome outcome;
    if (!m_link.Enabled) {
        outcome.reason = u"the integration link to the cloud service is off"_s;
        return outcome;
    }
    if (!isCloudCommand(command)) {
        session.reporter.progress(familyName() + u" - Command not required"_s);
        return outcome.asSkipped();
    }
    QString extra;
    const CloudCommandResult ran = m_cloud.runCommand(command, outcome.resultText, extra, &session);
    // The service hands back what the command learned with what it came to, and every exit below
    // leaves with this outcome or one made from it.
    outcome.download = ran.download;
    outcome.learned = ran.learned;
    if (ran.succeeded && !ran.nothingSent.isEmpty()) {
        session.reporter.progress(familyName() + u" - "_s + outcome.resultText);
        model::CommandOutcome skipped = outcome.asSkipped();
        skipped.reason = ran.nothingSent;
        return skipped;
    }
    if (ran.succeeded && !ran.nothingToSend.isEmpty()) {
        // Nothing went to the service, so nothing was accepted; the command is carried out.
        outcome.carriedOut = true;
        outcome.nothingToSend = ran.nothingToSend;
        session.reporter.progress(familyName() + u" - "_s + outcome.resultText);
    } else if (ran.succeeded) {
        outcome.carriedOut = true;
        outcome.accepted = true;
        session.reporter.progress(familyName() + u" - "_s + outcome.resultText);
    } else {
        const QString separator =
            command == Command::DownloadWithClear ? u" -  > "_s : u"  -  > "_s;
        outcome.reason = failureReason(ran, outcome.resultText, session.cancel);
        outcome.unanswered = ran.unanswered;
        // The service answered, but refused the command or failed it (a refused key, an
        // error status): the clock it serves is not silent.
        outcome.answered = ran.answered;
        outcome.refused = ran.answered && !ran.unanswered && !session.stopped();
        session.reporter.progress(familyName() + separator + outcome.reason);
    }
    return outcome;
}

command_run::FamilyBranch::Takeover
CloudFamilyBranch::takeOverLegacyRequest(qint16, const QString& requestCode, QString& failure) {
    if (isAnyOf(requestCode, {"UED"_L1, "SRE"_L1, "UFK"_L1, "ULM"_L1, "UDC"_L1})) {
        m_progress(familyName() + u" - Skipped command (not applicable to this device)"_s);
        return Takeover::Skipped;
    }
    if (!isAnyOf(requestCode, {"UJC"_L1}))
        return Takeover::NotTaken;
    QString result;
    QString extra;
    const CloudCommandResult ran = m_cloud.runCommand(Command::UploadJobs, result, extra);
    if (ran.succeeded) {
        m_progress(familyName() + u" - "_s + result);
        return Takeover::Served;
    }
    m_progress(familyName() + u"  -  > "_s + ran.statusText);
    failure = failureReason(ran, result, m_cancel);
    return Takeover::Failed;
}

} // namespace kl::cloud
