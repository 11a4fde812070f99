// The names of the open windows in the main window's header, as a person meets them over the
// dashboard and the settings windows: a name below the window on show leads back to the window
// it names, closing the windows above as their own Close or Cancel does; the window on show is
// named in plain text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "support/generous_wait.h"
#include "windows/every_window/every_window_fixture.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::test::EveryWindowFixture;
using kl::test::GenerousWaitMs;

class HeaderNamesTest : public EveryWindowFixture {
protected:
    // Opens the dashboard in its main window and, over it, the settings hub.
    void openTheHub() {
        dashboard = open(windows().front());
        click("cmdMaintenance");
        hub = openWindow("frmMaintenance");
        ASSERT_TRUE(hub && hub->isVisible());
    }
    QWidget* openWindow(const char* name) const {
        return mainWindow->findChild<QWidget*>(name, Qt::FindChildrenRecursively);
    }
    // The header's name of the open window captioned `caption`.
    QLabel* nameOf(const QString& caption) const {
        for (QLabel* label : mainWindow->findChildren<QLabel*>("lblFormName")) {
            if (label->isVisible() && label->toolTip() == caption)
                return label;
        }
        ADD_FAILURE() << "The header names no window " << caption.toStdString();
        return nullptr;
    }
    static bool isLink(const QLabel* name) { return name->text().contains("<a "); }
    // A person's click on the name's text.
    void clickName(const QString& caption) {
        QLabel* name = nameOf(caption);
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    }
    // The widgets Tab passes through from the focus, once round the main window.
    QList<QWidget*> tabRound() const {
        QList<QWidget*> passed;
        const int widgets = int(mainWindow->findChildren<QWidget*>().size());
        for (int press = 0; press < widgets; ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || passed.contains(focus))
                break;
            passed << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return passed;
    }
    bool dashboardShownAlone() const {
        return dashboard->isVisible() && app.openForms.OpenFormCount() == 1;
    }

    QPointer<QWidget> dashboard;
    QPointer<QWidget> hub;
};

TEST_F(HeaderNamesTest, TheDashboardsNameClosesTheHubAsCloseDoes) {
    openTheHub();
    EXPECT_TRUE(app.flags.RepeatOnHold);
    EXPECT_TRUE(isLink(nameOf("Dashboard")));
    EXPECT_FALSE(isLink(nameOf("Settings")));
    EXPECT_EQ(nameOf("Settings")->text(), "Settings");

    // The hub is the page on show: its name leads nowhere else.
    clickName("Settings");
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub->isVisible());
    EXPECT_EQ(app.openForms.OpenFormCount(), 2);

    clickName("Dashboard");
    ASSERT_TRUE(QTest::qWaitFor([this] { return dashboardShownAlone(); }, GenerousWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return hub.isNull(); }, GenerousWaitMs));
    // The dashboard took control back as Close hands it: the repeat schedule runs again.
    EXPECT_FALSE(app.flags.RepeatOnHold);
    EXPECT_FALSE(isLink(nameOf("Dashboard")));
    EXPECT_TRUE(dialogs.asked().empty());
}

// Over a window with changes, the way back asks first, as that window's Cancel does, and stays
// where the answer keeps it.
TEST_F(HeaderNamesTest, EachNameBelowLeadsBackThroughTheWindowsAbove) {
    openTheHub();
    QTest::mouseClick(hub->findChild<QAbstractButton*>("imgAudit"), Qt::LeftButton);
    QPointer<QWidget> logs = openWindow("frmLogSettings");
    ASSERT_TRUE(logs && logs->isVisible());
    EXPECT_TRUE(isLink(nameOf("Dashboard")));
    EXPECT_TRUE(isLink(nameOf("Settings")));
    EXPECT_FALSE(isLink(nameOf("Audit Logs")));

    clickName("Settings");
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.isNull() && hub->isVisible(); }, GenerousWaitMs));
    EXPECT_EQ(app.openForms.OpenFormCount(), 2);
    EXPECT_FALSE(isLink(nameOf("Settings")));

    QTest::mouseClick(hub->findChild<QAbstractButton*>("imgAudit"), Qt::LeftButton);
    logs = openWindow("frmLogSettings");
    ASSERT_TRUE(logs && logs->isVisible());
    logs->findChild<QCheckBox*>("chbLogGeneralErrors")->click();
    dialogs.queueAnswer(MsgBoxAnswer::Cancel);
    clickName("Dashboard");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs.asked().empty(); }, GenerousWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes(), QStringList{"Audit Logs: Save changed settings?"});
    EXPECT_TRUE(logs->isVisible());
    EXPECT_EQ(app.openForms.OpenFormCount(), 3);

    dialogs.queueAnswer(MsgBoxAnswer::No);
    clickName("Dashboard");
    ASSERT_TRUE(QTest::qWaitFor([this] { return dashboardShownAlone(); }, GenerousWaitMs));
    EXPECT_EQ(dialogs.asked().size(), 2);
}

// Tab reaches each name that leads back, in the order they stand, between the window's own
// controls, and the name in focus is marked; the window on show is named in plain text, which
// Tab passes over.
TEST_F(HeaderNamesTest, TabReachesEachNameThatLeadsBack) {
    openTheHub();
    QTest::mouseClick(hub->findChild<QAbstractButton*>("imgAudit"), Qt::LeftButton);
    QPointer<QWidget> logs = openWindow("frmLogSettings");
    ASSERT_TRUE(logs && logs->isVisible());
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    logs->findChild<QWidget*>("cmdCloseSettings")->setFocus(Qt::TabFocusReason);
    const QImage unfocused = nameOf("Dashboard")->grab().toImage();
    const QList<QWidget*> passed = tabRound();
    const qsizetype dashboardAt = passed.indexOf(nameOf("Dashboard"));
    ASSERT_GE(dashboardAt, 0) << passed.size() << " Tabs reach no name";
    EXPECT_EQ(passed.value(dashboardAt + 1), nameOf("Settings"));
    EXPECT_FALSE(passed.contains(nameOf("Audit Logs")));
    nameOf("Dashboard")->setFocus(Qt::TabFocusReason);
    EXPECT_NE(nameOf("Dashboard")->grab().toImage(), unfocused);
}

// Enter, the keypad's Enter and Space follow the name that has the focus, as a click does.
TEST_F(HeaderNamesTest, EnterAndSpaceFollowTheNameInFocus) {
    openTheHub();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        if (!hub) {
            click("cmdMaintenance");
            hub = openWindow("frmMaintenance");
            ASSERT_TRUE(hub && hub->isVisible());
        }
        mainWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        QLabel* name = nameOf("Dashboard");
        ASSERT_NE(name, nullptr);
        name->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), name);
        QTest::keyClick(name, key);
        ASSERT_TRUE(QTest::qWaitFor([this] { return dashboardShownAlone(); }, GenerousWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([this] { return hub.isNull(); }, GenerousWaitMs));
    }
}

} // namespace
