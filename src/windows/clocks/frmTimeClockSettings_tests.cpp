// The clock settings window's tests and the factory's tools: the FTP, cloud and clock tests,
// the asset registry and the label window.
#include <QInputDialog>

#include "base/network_probes.h"
#include "clock_service/backoffice_tools.h"
#include "clock_service/clock_ftp.h"
#include "clock_service/clock_test.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/program_services.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "settings_tools/cloud_test_address.h"
#include "state/app_context.h"
#include "windows/clocks/clock_profile_editor.h"
#include "windows/clocks/factory_panel.h"
#include "windows/clocks/frmTimeClockSettings.h"
#include "windows/factory_tools/frmLabels.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

void frmTimeClockSettings::cmdTestFTP_Click() {
    if (m_editClockIndex < 0)
        return;
    const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
        u"Test FTP modes\r\n\r\nAre you sure you want to continue?"_s,
        Style::YesNo | Style::Information, u"Time Clock Configuration"_s);
    if (answer != platform::MsgBoxAnswer::Yes)
        return;
    const QString report =
        clock_service::funcTestFTP(m_app, m_workingClocks[size_t(m_editClockIndex)]);
    platform::dialogs().messageBox(report, Style::OkCancel | Style::Critical, u"FTP | Test"_s);
}

void frmTimeClockSettings::cmdTestAPI_Click() {
    const model::ExtDbSettingsRecord& ext = m_app.ExtDbSettings;
    QString address =
        settings_tools::cloudTestAddress(ext.ConnectionType, ext.APIEndPointURL, ext.ConsumerKey);
    comms::ProgramDataStore data(m_app);
    cloud::TempovantCloudApi(comms::familyServices(m_app, data), comms::cloudApiPeers(m_app))
        .subTestCloudAPI(address);
}

// The test sends its commands to the clock as last saved and takes its report's details
// from the working copy, as saved at the question about unsaved edits.
void frmTimeClockSettings::cmdTestTimeClock_Click() {
    if (m_editClockIndex < 0)
        return;
    const QString assetModel = m_factoryPanel->assetModel();
    if (!clock_service::clockTestMayStart(m_app, assetModel)) {
        m_factoryPanel->focusAssetModel();
        return;
    }
    if (!settleEditsBeforeTest())
        return;
    const std::optional<qint16> clockIndex = savedClockIndex();
    if (!clockIndex)
        return;
    clock_service::ClockTestTools tools;
    tools.runCommand = m_runCommand;
    tools.ping = [this](const QString& address) {
        return base::blnPingHost(m_app.reporter, address);
    };
    tools.askText = [this](const QString& prompt, const QString& title) {
        bool entered = false;
        // The test holds the run gate: no start may run from the prompt's own loop.
        const platform::EventTurn turn;
        const QString text =
            QInputDialog::getText(this, title, prompt, QLineEdit::Normal, {}, &entered);
        return entered ? std::optional(text) : std::nullopt;
    };
    clock_service::ClockTestWindow window;
    window.showSerialNumber = [this](const QString& serial) {
        m_editor->setSerialNumber(serial);
    };
    window.openLabels = [this] {
        cmdPrint_Click();
    };
    clock_service::cmdTestTimeClock(
        m_app, tools, {m_workingClocks[size_t(m_editClockIndex)], *clockIndex, assetModel},
        m_backoffice, window);
}

// Yes saves the edits and tests only when they were saved; No tests nothing; Cancel tests
// with the edits left unsaved.
bool frmTimeClockSettings::settleEditsBeforeTest() {
    if (!m_changed)
        return true;
    const platform::MsgBoxAnswer answer = askToSaveChanges();
    if (answer == platform::MsgBoxAnswer::No)
        return false;
    return answer != platform::MsgBoxAnswer::Yes || (takeShownClock() && saveWorkingCopy());
}

void frmTimeClockSettings::cmdGetAssetInfo_Click() {
    clock_service::cmdGetAssetInfo_Click(m_backoffice, m_editor->entries().serialNumber);
}

void frmTimeClockSettings::cmdSetAssetInfo_Click() {
    clock_service::cmdSetAssetInfo_Click(m_backoffice, m_editor->entries().serialNumber);
}

// The label window starts from what the last clock test read.
void frmTimeClockSettings::cmdPrint_Click() {
    windows::factory_tools::subFormStartLables(
        m_app, this,
        {m_app.run.TestClientName, m_app.run.TestSerialNumber, m_app.run.TestFirmwareVersion,
         m_app.run.TestMacAddress});
}

} // namespace kl::windows::clocks
