/*
 * Runs the interactive time-clock test and what follows it. ClockTest walks a fixed script of
 * checks and clock commands, adding to a text report and advancing a progress counter; once a step
 * fails, the command steps after it are skipped, but the report still gets its result section. The
 * version and settings steps collect the tested clock's identity (client name, serial, firmware,
 * MAC) into app.run's Test fields, where the file name and the asset registration later read it.
 * cmdTestTimeClock holds the run gate for the whole run, then offers to save the report, register
 * a passed clock with the backoffice, and print labels.
 */
#include "clock_service/clock_test.h"

#include <QLocale>

#include "clock_service/clock_test_report.h"
#include "cloud/backoffice_asset_api.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
using model::DeviceFamily;
using platform::MsgBoxAnswer;
namespace Command = model::Command;
namespace Box = platform::MsgBoxStyle;

namespace {

const QString Eol = u"\r\n"_s;
const QString CheckPassed = u"....Passed"_s;
const QString StepPassed = u" ....Passed"_s;
const QString SiteClockFailure =
    u"....***FAILED***! Suggest checking site.clock is set correctly."_s;
const QString VersionFailure = u"....***FAILED***! Suggest checking clock version is up to date."_s;
const QString PcbFailure = u"....***FAILED***! Suggest checking PCB."_s;
const QString AssetRegistryTitle = u"Backoffice | Asset Registry"_s;
constexpr qint32 ProgressMaximum = 30;

// identityOf and publish copy between a ClockTestIdentity and the run's Test fields; publishing an
// empty identity clears them.
ClockTestIdentity identityOf(const model::CommsRunState& run) {
    return {run.TestClientName, run.TestSerialNumber, run.TestFirmwareVersion, run.TestMacAddress};
}

void publish(model::CommsRunState& run, const ClockTestIdentity& identity) {
    run.TestClientName = identity.ClientName;
    run.TestSerialNumber = identity.SerialNumber;
    run.TestFirmwareVersion = identity.FirmwareVersion;
    run.TestMacAddress = identity.MacAddress;
}

// The connection lines of the report's clock details.
QStringList connectionLines(const model::ClockRecord& clock) {
    // The letter is compared in upper case, so "n" works like "N"; an unknown letter adds no
    // connection lines.
    const QString letter = clock.ConnectionType.toUpper();
    if (letter == u"N"_s)
        return {u"Connection Type: TCPIP Network"_s, u"IP Address: "_s + clock.IPAddress};
    if (letter == u"D"_s)
        return {u"Connection Type: Hostname (DNS) Network"_s, u"IP Address: "_s + clock.HostName};
    if (letter == u"G"_s)
        return {u"Connection Type: GPRS Modem"_s, u"IP Address: "_s + clock.IPAddress};
    if (letter == u"S"_s)
        return {u"Connection Type: Direct Serial"_s, u"PC Comm Port Setting: "_s + clock.CommPort};
    if (letter == u"M"_s)
        return {u"Connection Type: Dialup Modem"_s, u"Phone #: "_s + clock.PhoneNumber};
    return {};
}

// One test run, holding the report text, the pass flag and the step counter; nothing resets them,
// and it keeps references to the caller's objects, so it must not outlive them.
class ClockTest {
public:
    ClockTest(state::AppContext& app, const ClockTestTools& tools, const ClockTestSubject& subject)
        : m_app(app), m_tools(tools), m_subject(subject), m_clock(subject.workingClock) {
        // The family comes from the clock table entry and stays Legacy when the index finds none;
        // every other detail comes from the subject's working copy of the clock.
        if (const model::ClockRecord* entry = model::findClock(app.ClockTable, subject.clockIndex))
            m_family = entry->DeviceFamily;
        // The card a tester is asked to clock in with depends on the family.
        m_cardNumber = m_family == model::DeviceFamily::FaceTerminal ? u"1"_s : u"123456789"_s;
    }

    // The steps run in a fixed order, and each one checks the pass flag itself; the report is
    // still handed back when a missing QA ID stops the test after the header.
    bool run(QString& report) {
        m_app.progressWindow().subFormStartProgress(u"Test Time Clock"_s, u"Please wait...."_s, {},
                                                    true, false, u"BIG"_s);
        progress();
        header();
        if (qaTesterKnown()) {
            clockDetails();
            line();
            line(u" ------------------ Testing ------------------"_s);
            enabledCheck();
            pingCheck();
            commandSteps();
            clockingStep();
            readExtendedSettings();
            relayTest();
            result();
            offerClearingFaceTerminal();
        }
        report = m_report;
        m_app.progressWindow().subFormCloseProgress();
        return m_passed;
    }

private:
    void add(const QString& text) { m_report += text; }
    void line(const QString& text = {}) { m_report += text + Eol; }
    // Once cleared, the pass flag is never set back to true during the run.
    void fail(const QString& text) {
        line(text);
        m_passed = false;
    }

    void progress() {
        m_app.progressWindow().subFormProgressUpdate(u"Test Time Clock"_s, u"Please wait...."_s,
                                                     m_report, true, true, ProgressMaximum,
                                                     m_counter);
    }
    // nextStep moves the counter and refreshes the window, while progress() alone refreshes the
    // text shown without advancing.
    void nextStep() {
        ++m_counter;
        progress();
    }

    void header() {
        line(u" ------------------ Test Details ------------------"_s);
        line(u"Test Date:"_s +
             QLocale::c().toString(platform::Clock::now(), u"ddd  MMM d yyyy HH:mm:ss"_s));
    }

    // A test without a QA tester's ID, where the build asks for one, ends after the header.
    bool qaTesterKnown() {
        if (!m_tools.extraSteps.askQaTesterId)
            return true;
        // With no prompt function, or a prompt that gives nothing or empty text, the ID is empty
        // and the test fails.
        const QString id =
            m_tools.askText
                ? m_tools.askText(u"Please enter QA Tester ID"_s, u"QA ID?"_s).value_or(QString())
                : QString();
        if (id.isEmpty()) {
            m_passed = false;
            return false;
        }
        line(u"QA TEster ID: "_s + id);
        return true;
    }

    void clockDetails() {
        line();
        line(u" ------------------ time clock Details ------------------"_s);
        line(u"Site.Clock#: "_s + m_clock.SiteNumber + u'.' + m_clock.ClockNumber);
        line(u"Name: "_s + m_clock.ClockName);
        QString zone;
        // A negative or out-of-range zone index leaves the "TimeZone: " line empty rather than
        // reading past the table.
        if (m_clock.TimeZoneIndex >= 0 &&
            size_t(m_clock.TimeZoneIndex) < m_app.TimeZoneTable.size()) {
            const model::TimeZoneRecord& profile =
                m_app.TimeZoneTable[size_t(m_clock.TimeZoneIndex)];
            zone = u'(' + profile.OffsetText + u") "_s + profile.ZoneName;
        }
        line(u"TimeZone: "_s + zone);
        progress();
        for (const QString& text : connectionLines(m_clock))
            line(text);
        line(u"TimeOut: "_s + QString::number(m_clock.TimeoutSeconds));
    }

    void enabledCheck() {
        add(u"Check if Enabled:"_s);
        if (m_clock.Enabled)
            line(CheckPassed);
        else
            fail(u"....***FAILED***! Enable time clock and test again."_s);
        nextStep();
    }

    // A network clock is pinged whatever the checks before gave.
    void pingCheck() {
        // Only "N" connections are pinged; others just advance the counter. With no ping tool, the
        // ping counts as unanswered.
        if (m_clock.ConnectionType.compare(u"N"_s, Qt::CaseInsensitive) == 0) {
            add(u"Check if "_s + m_clock.IPAddress + u" is PINGable:"_s);
            const bool answered = m_tools.ping && m_tools.ping(m_clock.IPAddress);
            progress();
            if (answered)
                line(CheckPassed);
            else
                fail(u"....***FAILED***! Check IP address in time clock is correct or check "
                     u"network connection."_s);
        }
        nextStep();
    }

    // Runs `command` as one step of the script: its title, then its outcome.
    bool commandStep(const QString& title, model::CommandCode command, const QString& failure,
                     bool emptyReply, const std::function<void()>& onSuccess = {}) {
        add(title);
        progress();
        // Clearing the reply before the command means the success handler sees only this command's
        // reply.
        if (emptyReply)
            m_app.run.ClockReplyText.clear();
        const bool succeeded =
            blnRunClockCommand(m_app, m_tools.runCommand, m_subject.clockIndex, command);
        if (succeeded) {
            // The handler runs before "Passed" is written, so anything it adds, such as the
            // settings reply, comes before the marker.
            if (onSuccess)
                onSuccess();
            line(StepPassed);
        } else {
            fail(failure);
        }
        return succeeded;
    }

    void commandSteps() {
        // Face terminals get their configuration defaults written before the clock's time is set.
        if (m_passed && m_family == model::DeviceFamily::FaceTerminal) {
            commandStep(u"Set Uface defaults: "_s, Command::WriteConfigurationDefaults,
                        SiteClockFailure, true);
            nextStep();
        }
        if (m_passed) {
            commandStep(u"Set Time and Date: "_s, Command::SetTime, SiteClockFailure, true);
            nextStep();
        }
        if (m_passed) {
            // Clearing the Test fields first means a failed version read leaves them empty instead
            // of holding an earlier clock's values.
            publish(m_app.run, {});
            commandStep(u"Check Time and Date: "_s, Command::GetVersion, VersionFailure, false,
                        [this] { takeVersionIdentity(); });
            nextStep();
        }
        if (m_passed && m_family == model::DeviceFamily::R7) {
            // The model is stored in app.R7Model before the SetModel command runs.
            m_app.R7Model.Model = m_subject.assetModel;
            commandStep(u"Set Model type: "_s, Command::SetModel, VersionFailure, false);
            nextStep();
        }
    }

    void takeVersionIdentity() {
        ClockTestIdentity identity;
        const model::R7VersionInfo& version = m_app.R7Version;
        // Face terminals get no client name and a MAC derived from the serial; R7 clocks give the
        // dealer as the client name; other families keep what the command left in the Test fields
        // and take the client name from the firmware text.
        if (m_family == model::DeviceFamily::FaceTerminal) {
            identity.SerialNumber = version.Serial;
            identity.FirmwareVersion = version.Firmware;
            identity.MacAddress = faceTerminalMac(version.Serial);
        } else if (m_family == model::DeviceFamily::R7) {
            identity = {version.Dealer, version.Serial, version.Firmware, version.MAC};
        } else {
            identity = identityOf(m_app.run);
            identity.ClientName = clientNameFromVersionReply(identity.FirmwareVersion);
        }
        publish(m_app.run, identity);
    }

    void clockingStep() {
        if (!m_passed)
            return;
        const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
            u"Please Clock IN using Card ID#"_s + m_cardNumber + u"...."_s + Eol +
                u"or Cancel for custom card number"_s,
            Box::OkCancel | Box::Information, u"Clocking Test"_s);
        // Cancel leads to a custom card only when there is a prompt; otherwise the test goes on
        // with the default card, and a cancelled prompt leaves the card number empty.
        if (answer == platform::MsgBoxAnswer::Cancel && m_tools.askText) {
            m_cardNumber = m_tools.askText(u"Please enter test Employee ID"_s, u"Employee ID?"_s)
                               .value_or(QString());
            line(u"Custom Employee ID: "_s + m_cardNumber);
        }
        // The label has no line end, so the next step's title continues on the same line.
        add(u"Clocking Testing: "_s);
    }

    void readExtendedSettings() {
        if (!m_passed)
            return;
        commandStep(u"Read Extended Settings: "_s, Command::ReadSettings, VersionFailure, true,
                    [this] {
                        add(Eol + m_app.run.ClockReplyText + Eol);
                        // R7 and face-terminal identities already came from the version reply;
                        // other families fill theirs from the settings reply, starting from the
                        // current Test fields.
                        if (m_family == model::DeviceFamily::R7 ||
                            m_family == model::DeviceFamily::FaceTerminal)
                            return;
                        ClockTestIdentity identity = identityOf(m_app.run);
                        takeSettingsReplyIdentity(identity, m_app.run.ClockReplyText);
                        publish(m_app.run, identity);
                    });
        nextStep();
    }

    void relayTest() {
        // Face terminals skip the relay step, and the counter does not advance for them.
        if (!m_passed || m_family == model::DeviceFamily::FaceTerminal)
            return;
        const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
            u"Test Relays?"_s, Box::YesNo | Box::Information, u"Relay Test"_s);
        if (answer == platform::MsgBoxAnswer::Yes) {
            // pulseRelay overwrites the shared relay-channel setting, so the user's value is put
            // back after both pulses.
            const QString savedChannel = m_app.settings.RemoteRelayChannel;
            pulseRelay(u"1"_s);
            // R7 clocks test only relay 1, and relay 2 is pulsed only if relay 1 passed.
            if (m_passed && m_family != model::DeviceFamily::R7)
                pulseRelay(u"2"_s);
            m_app.settings.RemoteRelayChannel = savedChannel;
        }
        nextStep();
    }

    void pulseRelay(const QString& channel) {
        m_app.settings.RemoteRelayChannel = channel;
        commandStep(u"Test Relay "_s + channel + u": "_s, Command::ActivateRemoteRelay, PcbFailure,
                    true);
        // With a condition that is never true, this waits the full relayPause while window events
        // keep running, even after a failed pulse.
        platform::waitFor([] { return false; }, m_tools.relayPause);
    }

    void result() {
        line();
        line(u" ------------------ Test Result ------------------"_s);
        resultLine();
        nextStep();
    }

    // Used twice: in the result section, and again after the face-terminal clearing.
    void resultLine() { line(m_passed ? u"....Passed.... "_s : u"....***FAILED***!"_s); }

    // A clearing that fails turns the result into a failure: the terminal still holds the
    // test's employees.
    void offerClearingFaceTerminal() {
        if (!m_tools.extraSteps.offerClearingFaceTerminal || !m_passed ||
            m_family != model::DeviceFamily::FaceTerminal)
            return;
        if (platform::dialogs().messageBox(u"Success! Do you want to clear employee data?"_s,
                                           Box::YesNo | Box::Information,
                                           u"Clear employee data"_s) != platform::MsgBoxAnswer::Yes)
            return;
        add(u"Clearing employee datatbase: "_s);
        progress();
        if (!blnRunClockCommand(m_app, m_tools.runCommand, m_subject.clockIndex,
                                Command::ResetDevice))
            m_passed = false;
        resultLine();
    }

    state::AppContext& m_app;
    const ClockTestTools& m_tools;
    const ClockTestSubject& m_subject;
    const model::ClockRecord& m_clock;
    model::DeviceFamily m_family = model::DeviceFamily::Legacy;
    QString m_cardNumber;
    QString m_report;
    bool m_passed = true;
    // Starts at 1, so the first progress update shows step 1.
    qint32 m_counter = 1;
};

bool noAssetModel(const QString& assetModel) {
    // "-Not set-" is the placeholder that means no model was chosen; it is matched in any letter
    // case.
    return assetModel.compare(u"-Not set-"_s, Qt::CaseInsensitive) == 0;
}

// Registers the passed clock under its tested serial number; the box says so only when the
// registry took it.
void registerAsset(state::AppContext& app, const ClockTestSubject& subject,
                   cloud::BackofficeAssetApi& backoffice, const ClockTestWindow& window) {
    cloud::CloudAssetRecord asset;
    asset.Model = subject.assetModel;
    // The serial number, firmware and MAC come from the Test fields that the test just published.
    asset.SerialNumber = app.run.TestSerialNumber;
    asset.FirmwareVersion = app.run.TestFirmwareVersion;
    asset.MAC = app.run.TestMacAddress;
    // The window is shown the serial before the post, whatever the post gives.
    if (window.showSerialNumber)
        window.showSerialNumber(asset.SerialNumber);
    // A post that fails shows nothing here.
    if (backoffice.blnBackofficePostAsset(asset))
        platform::dialogs().messageBox(u"Asset registery updated with Serial#: "_s +
                                           asset.SerialNumber,
                                       Box::OkCancel | Box::Information, AssetRegistryTitle);
}

} // namespace

bool blnInitTestTimeClock(state::AppContext& app, const ClockTestTools& tools,
                          const ClockTestSubject& subject, QString& report) {
    return ClockTest(app, tools, subject).run(report);
}

// Refuses only when no model is chosen and the backoffice is enabled.
bool clockTestMayStart(state::AppContext& app, const QString& assetModel) {
    if (!noAssetModel(assetModel) || !app.ExtDbSettings.CloudBackofficeEnabled)
        return true;
    platform::dialogs().messageBox(
        u"Backoffice requires an 'Asset model' selected before starting test!"_s,
        Box::OkCancel | Box::Critical, AssetRegistryTitle);
    return false;
}

void cmdTestTimeClock(state::AppContext& app, const ClockTestTools& tools,
                      const ClockTestSubject& subject, cloud::BackofficeAssetApi& backoffice,
                      const ClockTestWindow& window) {
    // Its steps let events run between them: one run from the first step to the last.
    if (app.runGate.refusesStart())
        return;
    // The hold lasts until the function returns, on every path.
    const state::RunGate::Hold hold(app.runGate);
    QString report;
    const bool passed = blnInitTestTimeClock(app, tools, subject, report);
    const platform::MsgBoxAnswer save = platform::dialogs().messageBox(
        u"Save results to file?"_s, Box::YesNo | (passed ? Box::Information : Box::Critical),
        passed ? u"time clock PASSED!"_s : u"time clock FAILED!"_s);
    if (save == platform::MsgBoxAnswer::Yes) {
        // The file is named from the QA folder and the tested serial number, which is empty if the
        // version step never filled it.
        const QString path = clockTestFilePath(app.settings.QAPath, app.run.TestSerialNumber);
        if (!blnWriteClockTestFile(app, path, report))
            platform::dialogs().messageBox(u"Failed to save test result!"_s,
                                           Box::OkCancel | Box::Critical, u"Write FAILED!"_s);
        // Registration needs a saved report and a passed test, and it goes ahead even when writing
        // the file failed.
        if (app.ExtDbSettings.CloudBackofficeEnabled && passed)
            registerAsset(app, subject, backoffice, window);
    }
    // Labels are offered only for a passed test.
    if (!passed ||
        platform::dialogs().messageBox(u"Print packing lables?"_s, Box::YesNo | Box::Information,
                                       u"Packing Lable(s)"_s) != platform::MsgBoxAnswer::Yes)
        return;
    if (window.openLabels)
        window.openLabels();
    else
        platform::dialogs().messageBox(u"Label printing is not available in this build."_s,
                                       Box::OkOnly | Box::Information, u"Packing Lable(s)"_s);
}

} // namespace kl::clock_service
