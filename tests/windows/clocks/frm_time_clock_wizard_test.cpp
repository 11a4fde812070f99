/*
 * Checks the new-clock wizard offscreen through its child widgets, found by object name: which
 * device models its combo lists, and what Next requires before the wizard reports a selection.
 * Each wizard is built on the fixture's app context. The tests that press Next call psubFormInit
 * first, then read the result from pblnSelMade, newClock and the message boxes the fixture
 * recorded.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "windows/clocks/clock_window_fixture.h"
#include "windows/clocks/frmTimeClockWizard.h"

namespace {

using kl::windows::clocks::frmTimeClockWizard;

class FrmTimeClockWizardTest : public kl::test::ClockWindowFixture {
public:
    // Reads the model combo's texts in row order, so the expectations below check both the entries
    // and their order.
    QStringList models(frmTimeClockWizard& wizard) const {
        QStringList texts;
        auto* list = wizard.findChild<QComboBox*>("cmbModel");
        for (int row = 0; row < list->count(); ++row)
            texts << list->itemText(row);
        return texts;
    }
};

TEST_F(FrmTimeClockWizardTest, OffersTheCloudModelOnlyWithoutACloudClock) {
    frmTimeClockWizard first(app);
    EXPECT_EQ(models(first),
              QStringList({"Tempovant Cloud API", "Tempovant R7-Series", "Tempovant VQ & R5-Series",
                           "Uface Series", "ZKTeco VF-Series"}));
    // A single kept clock of the cloud family is enough to drop the cloud entry; the other four
    // stay in the order above.
    app.ClockTable.resize(1);
    app.ClockTable[0].Kept = true;
    app.ClockTable[0].DeviceFamily = kl::model::DeviceFamily::Cloud;
    frmTimeClockWizard second(app);
    EXPECT_FALSE(models(second).contains("Tempovant Cloud API"));
    EXPECT_EQ(models(second).size(), 4);
}

TEST_F(FrmTimeClockWizardTest, NextNeedsAModelAndAnAddress) {
    // An unknown zone name; the saved clock still gets time zone index 0 below.
    app.settings.LocalTimeZone = "not a zone";
    frmTimeClockWizard wizard(app);
    wizard.psubFormInit();
    auto* next = wizard.findChild<QPushButton*>("cmdSetupNext");
    auto* name = wizard.findChild<QLineEdit*>("txtName");
    auto* address = wizard.findChild<QLineEdit*>("txtIPadd");
    EXPECT_FALSE(next->isEnabled());
    // Leading and trailing spaces and the comma are removed from the name, as the check for "Lunch
    // room" shows.
    QTest::keyClicks(name, " Lunch, room ");
    ASSERT_TRUE(next->isEnabled());

    QTest::mouseClick(next, Qt::LeftButton);
    pickIn(wizard.findChild<QComboBox*>("cmbModel"), "Tempovant R7-Series");
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::keyClicks(address, "10.0.0.300");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(boxes(), QStringList({"Validation Problem: Model selection required!",
                                    "Validation Problem: Static IP address required!",
                                    "Validation Problem: IP address is not valid!"}));
    EXPECT_EQ(name->text(), "Lunch room");
    // After the failed checks no selection is recorded.
    EXPECT_FALSE(wizard.pblnSelMade());

    address->setText("10.0.0.30");
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(wizard.pblnSelMade());
    EXPECT_EQ(wizard.newClock().ClockName, "Lunch room");
    // With no port typed, the new clock's remote port is "80".
    EXPECT_EQ(wizard.newClock().RemotePort, "80");
    EXPECT_EQ(wizard.newClock().TimeZoneIndex, 0);
}

TEST_F(FrmTimeClockWizardTest, ACloudClockNeedsNoAddress) {
    frmTimeClockWizard wizard(app);
    wizard.psubFormInit();
    pickIn(wizard.findChild<QComboBox*>("cmbModel"), "Tempovant Cloud API");
    EXPECT_TRUE(wizard.findChild<QLineEdit*>("txtIPadd")->isHidden());
    QTest::mouseClick(wizard.findChild<QPushButton*>("cmdSetupNext"), Qt::LeftButton);
    ASSERT_TRUE(wizard.pblnSelMade());
    EXPECT_EQ(wizard.newClock().DeviceFamily, kl::model::DeviceFamily::Cloud);
    EXPECT_TRUE(dialogs.asked().empty());
}

} // namespace
