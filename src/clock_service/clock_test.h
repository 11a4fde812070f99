#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>

#include "clock_service/service_command.h"
#include "model/clock_record.h"

namespace kl::cloud {
class BackofficeAssetApi;
}

namespace kl::clock_service {

// Steps of the clock test that the standard build leaves out: the QA tester's ID before the
// test, and the offer to clear a passed face terminal's employees after it.
struct ClockTestExtraSteps {
    bool askQaTesterId = false;
    bool offerClearingFaceTerminal = false;
};

// What the clock test needs besides the clock: the command runner, the reachability probe
// (address in, answer out), a text prompt (prompt and title in; nothing when cancelled), the
// pause after each relay pulse and the extra steps.
struct ClockTestTools {
    settings_tools::ClockCommandRunner runCommand;
    std::function<bool(const QString& address)> ping;
    std::function<std::optional<QString>(const QString& prompt, const QString& title)> askText;
    std::chrono::milliseconds relayPause{std::chrono::seconds(1)};
    ClockTestExtraSteps extraSteps;
};

// The clock under test: the window's copy of it (the report's details, the enabled check and
// the ping address; a copy of its own, since the window's list may change while the test lets
// events run), its position in the clock table (where the commands go, and whose device
// family picks the family's steps) and the asset model the tester chose.
struct ClockTestSubject {
    model::ClockRecord workingClock;
    qint16 clockIndex;
    QString assetModel;
};

// The factory's end-of-line check of one clock: walks it through the test script under the
// progress window, fills `report` (CR LF lines) and the identity values of the run state
// (TestClientName, TestSerialNumber, TestFirmwareVersion, TestMacAddress), and tells whether
// it passed. A failing step writes its failure line and the steps after it that need a pass
// are skipped. Settings.RemoteRelayChannel is the same afterwards as before.
bool blnInitTestTimeClock(state::AppContext& app, const ClockTestTools& tools,
                          const ClockTestSubject& subject, QString& report);

// Whether the "Test TCD" button may start a test with `assetModel`: not without an asset
// model while the back office's asset registry is on, which the box then says.
bool clockTestMayStart(state::AppContext& app, const QString& assetModel);

// What the "Test TCD" button asks of its window after the test: to show the tested serial
// number in the Serial# field, and to open the label window (without an opener the tester is
// told that label printing is not available).
struct ClockTestWindow {
    std::function<void(const QString&)> showSerialNumber;
    std::function<void()> openLabels;
};

// The "Test TCD" button once the test may start and the window's edits are dealt with: runs
// the test, offers to save the report in the QA folder (named after the serial number when
// that is a safe file name), registers a passed clock in the back office's asset registry
// when that is on, and offers the packing labels after a pass.
void cmdTestTimeClock(state::AppContext& app, const ClockTestTools& tools,
                      const ClockTestSubject& subject, cloud::BackofficeAssetApi& backoffice,
                      const ClockTestWindow& window);

} // namespace kl::clock_service
