/*
 * Tests the main window against the shared app context: the open-forms register drives a column of
 * form-name labels, app.lamps swaps lamp pictures taken from frmInvisible's shared style, and the
 * stored size in twips (15 to a pixel here) sets and follows the window's geometry. Attached alarm
 * notification and repeat schedule objects drive the mail pictures, the Acknowledge button and the
 * mail warning icon through their signals and timer ticks. One focus test checks that a control
 * taking the focus is scrolled into view, both in a child window's page and in the header's strip
 * of form names.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "settings/running_version.h"
#include "state/app_context.h"
#include "support/recording_neighbours.h"
#include "windows/frmInvisible.h"
#include "windows/main_window.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // Labels are placed by their "Index" property, not by findChildren's order, so entry 0 is the
    // hidden template; this relies on the indexes running from 0 without a gap.
    QList<QLabel*> formNameLabels() const {
        QList<QLabel*> labels(window.findChildren<QLabel*>("lblFormName").size());
        for (QLabel* label : window.findChildren<QLabel*>("lblFormName"))
            labels[label->property("Index").toInt()] = label;
        return labels;
    }
    // Keeps only the labels now on screen, in Index order.
    QList<QLabel*> visibleFormNames() const {
        QList<QLabel*> visible;
        for (QLabel* label : formNameLabels())
            if (label->isVisible())
                visible << label;
        return visible;
    }
    QLabel* image(const char* name) const { return window.findChild<QLabel*>(name); }

    kl::state::AppContext app;
    kl::windows::MainWindow window{app};
};

// The template sits at 6930 by 210 twips, that is 462 by 14 pixels, and is 195 twips (13 pixels)
// high; the first pushed label takes its exact place, as high as its font needs but at least 13.
TEST_F(MainWindowTest, TheFirstPushShowsLabelOneAtTheTemplatesPlace) {
    window.show();
    app.openForms.subFormLoaded("frmComms", "Dashboard");

    const QList<QLabel*> labels = formNameLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->isVisible());
    // Template at left 6930, top 210 twips, 195 high; each label as high as its text needs
    // and a third of a line below the last.
    EXPECT_EQ(labels[0]->pos(), QPoint(462, 14));
    EXPECT_EQ(labels[1]->pos(), QPoint(462, 14));
    const int textHeight = labels[1]->fontMetrics().height();
    EXPECT_EQ(labels[1]->height(), std::max(13, textHeight));
    EXPECT_EQ(labels[1]->text(), "Dashboard");
    EXPECT_EQ(labels[1]->toolTip(), "Dashboard");
    EXPECT_TRUE(labels[1]->isVisible());

    app.openForms.subFormLoaded("frmMaintenance", "Settings");
    // The second label stands below the first by the first's height plus a third of a line, for
    // example 14 + 13 + 4 when the text is 13 pixels high.
    EXPECT_EQ(formNameLabels()[2]->pos(), QPoint(462, 14 + labels[1]->height() + textHeight / 3));
}

TEST_F(MainWindowTest, PushPopPushReusesLabelOne) {
    window.show();
    // The pop hides label 1 without removing it, so the following push fills it again and the
    // count stays at two.
    app.openForms.subFormLoaded("frmProgress", "Time Clock Re-sync");
    app.openForms.subFormUnloaded();
    EXPECT_TRUE(visibleFormNames().isEmpty());

    app.openForms.subFormLoaded("frmMaintenance", "Settings");
    const QList<QLabel*> labels = formNameLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), "Settings");
    EXPECT_TRUE(labels[1]->isVisible());
}

TEST_F(MainWindowTest, APopOnAnEmptyRegisterChangesNothing) {
    window.show();
    // Popping an empty register leaves the count at zero and creates no label beyond the template.
    app.openForms.subFormUnloaded();
    EXPECT_EQ(app.openForms.OpenFormCount(), 0);
    EXPECT_TRUE(visibleFormNames().isEmpty());
    EXPECT_EQ(formNameLabels().size(), 1);
}

TEST_F(MainWindowTest, LampsShowTheirLitPicturesAndArrows) {
    window.show();
    const auto& style = kl::windows::frmInvisible::get();
    // cacheKey compares the very pixmap taken from the shared style, not merely its look.
    EXPECT_EQ(image("imgServer")->pixmap().cacheKey(), style.imgServerInActive.cacheKey());
    EXPECT_FALSE(image("imgClockSend")->isVisible());

    // The clock-send light lights the server lamp and its arrow, the cloud-receive light lights
    // the cloud and the cloud-to-server arrow, and the clock lamp and the other arrows stay off.
    app.lamps.subShowClockSendLight();
    app.lamps.subShowCloudReceiveLight();
    EXPECT_EQ(image("imgServer")->pixmap().cacheKey(), style.imgServerActive.cacheKey());
    EXPECT_EQ(image("imgCloud")->pixmap().cacheKey(), style.imgCloudActive.cacheKey());
    EXPECT_EQ(image("imgClock")->pixmap().cacheKey(), style.imgClockInactive.cacheKey());
    EXPECT_TRUE(image("imgClockSend")->isVisible());
    EXPECT_TRUE(image("imgCloudToServer")->isVisible());
    EXPECT_FALSE(image("imgReceive")->isVisible());
    EXPECT_FALSE(image("imgServerToCloud")->isVisible());
    EXPECT_EQ(image("imgServer")->toolTip(), "Kestrelink Server");
}

TEST_F(MainWindowTest, FirstStartWithoutAStoredSizeIsTwelveByEightThousandTwipsCentred) {
    // With no stored size, 12000 by 8000 twips gives 800 by 533 pixels (8000/15 rounded down),
    // written back to the settings and centred on the screen.
    window.MDIForm_Load();
    EXPECT_EQ(window.size(), QSize(800, 533));
    EXPECT_EQ(app.settings.AppWidth, 12000);
    EXPECT_EQ(app.settings.AppHeight, 8000);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.pos(), QPoint(screen.left() + (screen.width() - 800) / 2,
                                   screen.top() + (screen.height() - 533) / 2));
}

// A size stored on a larger screen shrinks to this one's room, and the window to its edges; once
// shown, its frame stays on the screen too.
TEST_F(MainWindowTest, AStoredSizeLargerThanTheScreenShrinksToIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Each stored dimension is 100 pixels larger than the screen's available room, times 15 to
    // express it in twips.
    app.settings.AppWidth = (screen.width() + 100) * 15;
    app.settings.AppHeight = (screen.height() + 100) * 15;
    window.MDIForm_Load();
    EXPECT_EQ(window.size(), screen.size());
    EXPECT_EQ(window.pos(), screen.topLeft());
    window.show();
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
}

TEST_F(MainWindowTest, ResizingKeepsTheSizeInTwips) {
    window.MDIForm_Load();
    window.show();
    // A resize is stored at once in twips: 900 × 15 = 13500 and 640 × 15 = 9600.
    window.resize(900, 640);
    EXPECT_EQ(app.settings.AppWidth, 13500);
    EXPECT_EQ(app.settings.AppHeight, 9600);
}

TEST_F(MainWindowTest, CarriesTheTitleVersionAndFooterPanels) {
    const QString version = kl::settings::strRunningVersion();
    EXPECT_EQ(window.windowTitle(), "Kestrelink VQ v" + version + "  - Velda EDITION");
    EXPECT_EQ(window.findChild<QLabel*>("lblVersion")->text(),
              "Version " + version + "  - Velda EDITION");
    EXPECT_EQ(window.findChild<QLabel*>("Label3")->text(), "Kestrelink");
    QStringList panels;
    for (int n = 1; n <= 4; ++n)
        panels << window.findChild<QLabel*>(QString("FooterBarPanel%1").arg(n))->text();
    EXPECT_EQ(panels,
              QStringList({"F1 Help", "Ctrl+M (Maintenance) ", "Ctrl+Q (Quit)", "Pending"}));
}

TEST_F(MainWindowTest, MailSwitchedOffHidesTheMailDisabledPicture) {
    window.show();
    QLabel* disabled = image("picMailDisabled");
    // The picture is shown by hand first, so that hiding it can only come from the signal.
    disabled->show();
    emit app.settingsEvents.emailNotificationOff();
    EXPECT_FALSE(disabled->isVisible());
}

// Whether `widget` shows whole in the view of the scrolling area `page` holds it in, or, where it
// is larger than that view, fills it.
bool shownOnItsPage(const QWidget* widget, const QScrollArea* page) {
    // The widget's rectangle is clipped to the view's size, so a widget larger than the view
    // counts as shown when it fills it from its top-left corner.
    const QWidget* view = page->viewport();
    const QRect place(widget->mapTo(view, QPoint(0, 0)), widget->size().boundedTo(view->size()));
    return view->rect().contains(place);
}

// A window far larger than the screen, whose Close stands at its far corner, over a chain of
// windows longer than the header has room for, so that the header's strip scrolls: whatever
// takes the keyboard's focus, by Tab from a name, by a window's own focus or by a name's, is
// scrolled into view first.
TEST_F(MainWindowTest, AControlThatTakesTheFocusIsScrolledIntoView) {
    auto* large = new QWidget;
    large->setObjectName("frmLarge");
    large->setMinimumSize(3000, 3000);
    auto* close = new QPushButton("Close", large);
    close->setObjectName("cmdCloseSettings");
    // Close sits near the far corner of the 3000 by 3000 window, beyond any screen's view until
    // the page scrolls.
    close->move(2900, 2950);
    window.addChildWindow(large);
    app.openForms.subFormLoaded("frmComms", "Dashboard");
    // Thirty step names after the Dashboard make the header's strip longer than its room, so the
    // strip scrolls.
    const int chain = 30;
    for (int step = 1; step <= chain; ++step)
        app.openForms.subFormLoaded(QString("frmStep%1").arg(step), QString("Step %1").arg(step),
                                    large);
    window.MDIForm_Load();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    auto* page = window.findChild<QScrollArea*>("frmLargePage");
    auto* strip = window.findChild<QScrollArea*>("picTopNavStrip");
    ASSERT_TRUE(page && strip);
    QLabel* dashboard = formNameLabels()[1];
    QLabel* lastLink = formNameLabels()[chain];
    // Only a label that takes strong focus can be reached by Tab, which the next step needs.
    ASSERT_EQ(lastLink->focusPolicy(), Qt::StrongFocus);

    lastLink->setFocus(Qt::TabFocusReason);
    // Tab from the last name in the strip moves the focus into the large window, to its Close.
    QTest::keyClick(lastLink, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), close);
    EXPECT_TRUE(shownOnItsPage(close, page));

    dashboard->setFocus(Qt::TabFocusReason);
    // The page is scrolled back to its top-left corner so that Close is out of view before it
    // takes the focus directly.
    page->ensureVisible(0, 0);
    ASSERT_FALSE(shownOnItsPage(close, page));
    close->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(shownOnItsPage(close, page));

    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0);
    // The strip is scrolled to its end, out of view of the Dashboard's name, before that name
    // takes the focus.
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    ASSERT_FALSE(shownOnItsPage(dashboard, strip));
    dashboard->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(shownOnItsPage(dashboard, strip));
}

// Discards every run-log and result line; the alarm notification only needs somewhere to write
// them.
class NoRunLog final : public kl::legacy::link::RunFileLines {
public:
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString&) override {}
};

TEST_F(MainWindowTest, MailPicturesAndTheAcknowledgeButtonFollowTheAlarm) {
    NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer(app);
    kl::scheduler::AlarmNotification alarm(app, mailer, runLog);
    window.attachAlarm(alarm);
    window.show();
    auto* acknowledge = window.findChild<QPushButton*>("cmdARAEmail");
    // The signals are emitted directly, standing in for an alarm's own decisions about what to
    // show.
    emit alarm.mailSendingShown(true);
    emit alarm.mailsDisabledShown(true);
    emit alarm.acknowledgeShown(true);
    EXPECT_TRUE(image("picMailSend")->isVisible());
    EXPECT_TRUE(image("picMailDisabled")->isVisible());
    ASSERT_TRUE(acknowledge->isVisible());

    // Acknowledge clears the active alarm and hides both its own button and the mail-disabled
    // picture.
    app.alarm.AlarmActive = true;
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    EXPECT_FALSE(app.alarm.AlarmActive);
    EXPECT_FALSE(acknowledge->isVisible());
    EXPECT_FALSE(image("picMailDisabled")->isVisible());
}

// While no alarm mail can go out from the stored sender, the alarm icon says so in words that
// stay, tick after tick, until the setting is mended.
TEST_F(MainWindowTest, TheAlarmIconSaysWhileNoAlarmMailCanGoOut) {
    NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer(app);
    kl::scheduler::AlarmNotification alarm(app, mailer, runLog);
    // The schedule runs with no sequences and recording neighbours, so its timer tick does nothing
    // here beyond checking the notification settings.
    kl::test::NoSequences sequences;
    kl::test::RecordingNeighbours neighbours;
    kl::scheduler::RepeatSchedule schedule(app, sequences, neighbours, alarm);
    window.attachRepeatSchedule(schedule);
    window.show();
    app.settings.EmailNotificationEnabled = true;
    // The sender's domain holds a "ü", so no alarm mail can be sent while this address stays.
    app.settings.EmailFrom = QString::fromUtf8("Uhr Nord <kl@b\u00fcro.test>");
    QLabel* warning = image("imgNotificationWarning");
    ASSERT_NE(warning, nullptr);
    const QString said = QString::fromUtf8(
        "No alarm mail can be sent: the sender address \"kl@b\u00fcro.test\" holds a letter "
        "beyond ASCII");
    // Three ticks show that the warning and its wording persist; the manager icon carries the same
    // tooltip as the warning.
    for (int tick = 0; tick < 3; ++tick) {
        schedule.tmrSystem_Timer();
        EXPECT_TRUE(image("imgNotificationManager")->isVisible());
        EXPECT_TRUE(warning->isVisible());
        EXPECT_TRUE(warning->toolTip().startsWith(said)) << warning->toolTip().toStdString();
        EXPECT_EQ(image("imgNotificationManager")->toolTip(), warning->toolTip());
    }

    // An address in plain ASCII is mended by the next tick: the warning hides and the manager icon
    // returns to its enabled text.
    app.settings.EmailFrom = "Uhr Nord <kl@buero.test>";
    schedule.tmrSystem_Timer();
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(image("imgNotificationManager")->toolTip(), "Event Notification Manager Enabled");
}

} // namespace
