#include "cloud/cloud_family_branch.h"

#include <algorithm>

#include "legacy/link/link_cloud_service.h"
#include "model/command_code.h"
#include "model/device_family.h"
#include "state/app_context.h"

namespace kl::cloud {

namespace Command = legacy::link::Command;

namespace {

using namespace Qt::StringLiterals;

// The commands a cloud clock takes; every other number is not required there.
bool isCloudCommand(CommandCode command) {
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
    return comms::deviceFamilyText(comms::DeviceFamily::Cloud);
}

} // namespace

// Without the integration the command is not done and says nothing but its result-file line.
bool CloudFamilyBranch::sendCommand(qint16, CommandCode command) {
    if (!m_app.ExtDbSettings.Enabled)
        return true;
    if (!isCloudCommand(command)) {
        show(familyName() + u" - Command not required"_s);
        return true;
    }
    QString result;
    QString extra;
    if (m_cloud.blnTempovantCloudAPI(command, result, extra)) {
        m_app.run.LastResultOk = true;
        show(familyName() + u" - "_s + result);
    } else {
        const QString separator =
            command == Command::DownloadWithClear ? u" -  > "_s : u"  -  > "_s;
        show(familyName() + separator + m_cloud.lastStatusText());
    }
    return true;
}

bool CloudFamilyBranch::takeOverLegacyRequest(qint16, const QString& requestCode) {
    if (isAnyOf(requestCode, {"UED"_L1, "SRE"_L1, "UFK"_L1, "ULM"_L1, "UDC"_L1})) {
        show(familyName() + u" - Skipped command (not applicable to this device)"_s);
        return true;
    }
    if (!isAnyOf(requestCode, {"UJC"_L1}))
        return false;
    QString result;
    QString extra;
    if (m_cloud.blnTempovantCloudAPI(Command::UploadJobs, result, extra))
        show(familyName() + u" - "_s + result);
    else
        show(familyName() + u"  -  > "_s + m_cloud.lastStatusText());
    return true;
}

void CloudFamilyBranch::show(const QString& text) {
    app::subShowProgressInfo(m_app, text, false);
}

} // namespace kl::cloud
