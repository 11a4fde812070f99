/*
 * Checks three small shell objects through their public calls: the open-form register's table
 * growth and the labels it hides on unload, the selection object's callback, and the status lamps'
 * lit periods. The register and selection tests are synchronous: each signal is caught by a lambda
 * and compared after the call returns. The lamp tests depend on timers, so they sleep or fire a
 * timer by hand instead of letting events run freely. Those tests check which image and which
 * arrow each lamp lights and darkens.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QElapsedTimer>
#include <QTimer>

#include "app/clsSelection.h"
#include "base/open_form_register.h"
#include "base/status_lamps.h"
#include "platform/event_pump.h"
#include "support/generous_wait.h"

using namespace std::chrono_literals;

// Seventeen loads fill the table without growing it. The eighteenth grows it to 28 (17 + 10) and
// lands at zero-based index 17, so entries follow load order.
TEST(OpenFormRegister, GrowsByTenWhenTheSeventeenEntriesAreFull) {
    kl::base::OpenFormRegister reg;
    EXPECT_EQ(reg.OpenFormRegisterTable().size(), 17);
    for (int i = 0; i < 17; ++i)
        reg.subFormLoaded(QStringLiteral("frm%1").arg(i), QStringLiteral("Window %1").arg(i));
    EXPECT_EQ(reg.OpenFormRegisterTable().size(), 17);
    reg.subFormLoaded("frmEighteenth", "Eighteenth");
    EXPECT_EQ(reg.OpenFormRegisterTable().size(), 28);
    EXPECT_EQ(reg.OpenFormRegisterTable()[17], "frmEighteenth");
    EXPECT_EQ(reg.OpenFormCount(), 18);
}

TEST(OpenFormRegister, PopsInReverseOrderAndAnEmptyPopChangesNothing) {
    kl::base::OpenFormRegister reg;
    QList<qint32> hidden;
    // The lambda records each index in the order the register emits it, so the list also checks
    // the order of the pops.
    QObject::connect(&reg, &kl::base::OpenFormRegister::labelHidden,
                     [&](qint32 index) { hidden << index; });
    reg.subFormLoaded("frmComms", "Dashboard");
    reg.subFormLoaded("frmMaintenance", "Settings");
    reg.subFormUnloaded();
    reg.subFormUnloaded();
    // This third unload finds the register empty. The count stays at 0, yet the expected list
    // shows it still emits labelHidden with 0.
    reg.subFormUnloaded();
    EXPECT_EQ(reg.OpenFormCount(), 0);
    EXPECT_EQ(hidden, QList<qint32>({2, 1, 0}));
}

TEST(ClsSelection, PassesTheStoredIdAndTheFourValuesBeforeReturning) {
    kl::app::clsSelection selection;
    QStringList received;
    QObject::connect(&selection, &kl::app::clsSelection::psubSelCallback,
                     [&](const QString& id, bool selected, qint32 selId, const QString& display,
                         const QString& info) {
                         received << id << QString::number(selected) << QString::number(selId)
                                  << display << info;
                     });
    // No caller id has been set yet, so it arrives empty. QString::number turns true into "1".
    selection.psubSelMade(true, 0, "", "");
    EXPECT_EQ(received, QStringList({"", "1", "0", "", ""}));

    received.clear();
    // The stored id is passed along with every later callback, next to the four values given to
    // psubSelMade.
    selection.setPstrCallerControlId("cmdWizard");
    selection.psubSelMade(false, 7, "shown", "more");
    EXPECT_EQ(received, QStringList({"cmdWizard", "0", "7", "shown", "more"}));
}

// The second call comes 60 ms after the first. Darkness no sooner than 95 ms after the second
// shows the lit period restarts from the last call rather than running on from the first.
TEST(StatusLamps, ALampLitAgainStaysLitUntilAPeriodAfterTheLastCall) {
    kl::base::StatusLamps lamps;
    lamps.subShowClockSendLight();
    // Time passing between the two calls is the behaviour under test. Without events turning
    // the timer cannot darken the lamp meanwhile, however slow the machine is.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    while (sinceFirst.elapsed() < 60)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(lamps.serverLit());
    lamps.subShowClockSendLight();
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_TRUE(kl::test::waitGenerously([&] { return !lamps.serverLit(); }));
    EXPECT_GE(sinceSecond.elapsed(), 95);
    // The clock send arrow goes out together with the server image.
    EXPECT_FALSE(lamps.clockSendShown());
}

TEST(StatusLamps, TheFirstSendTimerDarkensTheSharedServerImageButOnlyItsOwnArrow) {
    kl::base::StatusLamps lamps;
    lamps.subShowClockSendLight();
    lamps.subShowCloudSendLight();
    // The clock send lamp's timer is found by its object name. The cloud send lamp does not use
    // this timer.
    auto* clockSendTimer = lamps.findChild<QTimer*>("tmrSendLights");
    ASSERT_NE(clockSendTimer, nullptr);
    // The lamps' lit time passing is what this test needs, so it sleeps through it (bounded,
    // and longer on a busy machine only helps); with no events turning neither timer fires on
    // its own, so the clock send timer is the first.
    QElapsedTimer sinceLit;
    sinceLit.start();
    while (sinceLit.elapsed() <= kl::base::StatusLamps::LitMilliseconds)
        std::this_thread::sleep_for(5ms);
    // Calling the timeout slot directly makes the clock send timer the first to fire, with no
    // event loop running.
    QMetaObject::invokeMethod(clockSendTimer, "timeout");
    EXPECT_FALSE(lamps.serverLit());
    EXPECT_FALSE(lamps.clockSendShown());
    // The server image is shared, so it goes dark. The cloud arrow belongs to the other timer and
    // stays shown.
    EXPECT_TRUE(lamps.serverToCloudShown());
    EXPECT_FALSE(clockSendTimer->isActive());
}

TEST(StatusLamps, EachLampLightsItsOwnImageAndArrow) {
    kl::base::StatusLamps lamps;
    lamps.subShowClockReceiveLight();
    EXPECT_TRUE(lamps.clockLit());
    EXPECT_TRUE(lamps.receiveShown());
    EXPECT_FALSE(lamps.serverLit());
    lamps.subShowCloudReceiveLight();
    EXPECT_TRUE(lamps.cloudLit());
    EXPECT_TRUE(lamps.cloudToServerShown());
    // The clock and cloud receive lamps are awaited together, and then both of their arrows must
    // be hidden.
    ASSERT_TRUE(kl::test::waitGenerously([&] { return !lamps.clockLit() && !lamps.cloudLit(); }));
    EXPECT_FALSE(lamps.receiveShown());
    EXPECT_FALSE(lamps.cloudToServerShown());
}
