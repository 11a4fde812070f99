/*
 * Removes every administrator from a ZKTeco clock through the ZK client. cmdRemoveZKAdmin stops
 * early if the run gate refuses a start or the warning is not confirmed. Otherwise it holds the
 * gate while the helper connects, removes and disconnects, then shows one progress line, the
 * outcome box, and closes the progress window.
 */
#include "clock_service/zk_admin_removal.h"

#include "clock_service/service_buttons.h"
#include "devices/zk/zk_sdk_interface.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 ClockPort = 4370;
constexpr qint32 Machine = 1;

// The removal's answer; `failure` names why it did not happen.
bool blnRemoveAdministrators(devices::zk::ZkSdkInterface& zk, const model::ClockRecord& clock,
                             QString& failure) {
    // A failed connection opens no session, so the helper returns before Disconnect and reports
    // "Timed Out".
    if (!zk.ConnectClock(clock.IPAddress, ClockPort)) {
        failure = u"Timed Out"_s;
        return false;
    }
    const bool removed = zk.RemoveAdministrators(Machine);
    if (!removed)
        failure = zk.lastFailureText().isEmpty() ? u"Timed Out"_s : zk.lastFailureText();
    zk.Disconnect();
    return removed;
}

} // namespace

bool cmdRemoveZKAdmin(state::AppContext& app, devices::zk::ZkSdkInterface* zkClock,
                      const model::ClockRecord& clock) {
    if (app.runGate.refusesStart() || !blnRemoveAdminsConfirmed())
        return false;
    // The ZKTeco client waits with events turning: no other run may use it meanwhile.
    const state::RunGate::Hold hold(app.runGate);
    const QString label = clock.SiteNumber + u'.' + clock.ClockNumber;
    QString failure = u"Timed Out"_s;
    // When zkClock is null, the && skips the helper, so removed stays false and failure keeps its
    // "Timed Out" start.
    const bool removed = zkClock && blnRemoveAdministrators(*zkClock, clock, failure);
    state::subShowProgressInfo(
        app,
        adminRemovalLine(label, removed ? u"  - Admins are now removed"_s : u" - > "_s + failure),
        false);
    showConfigurationOutcome(removed);
    app.progressWindow().subFormCloseProgress();
    return removed;
}

} // namespace kl::clock_service
