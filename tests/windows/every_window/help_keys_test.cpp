#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/help_topics.h"
#include "comms/command_line.h"
#include "windows/every_window/every_window_fixture.h"
#include "windows/help_window.h"

namespace {

using kl::test::EveryWindowFixture;

// The page title F1 must bring up in each window.
const QMap<QString, QString> HelpTitles = {
    {"frmComms", "Dashboard"},
    {"frmMaintenance", "Settings"},
    {"frmApplicationSettings", "Application Settings: Files and Directories"},
    {"frmTimeClockSettings", "Time Clock Settings"},
    {"frmRepeatSettings", "Repeat Mode Settings"},
    {"frmLogSettings", "Audit Logs"},
    {"frmEventNoticeSettings", "Event Notification Settings"},
    {"frmTimeZoneSettings", "Time Zone Settings"},
    {"frmEmployees", "User List"},
    {"frmTemplateSettings", "Template Settings"},
    {"frmRegionSettings", "Region Mapping"},
    {"frmFactory", "Factory Settings"},
    {"frmWizard", "Setup Wizard"},
};

class HelpKeysTest : public EveryWindowFixture {
protected:
    HelpKeysTest() {
        app.HelpFilePath = QStringLiteral(KL_HELP_SOURCE_FOLDER);
        kl::platform::setHelpViewer(&help);
    }
    ~HelpKeysTest() override { kl::platform::setHelpViewer(nullptr); }

    kl::windows::HelpWindow help;
};

// F1 reaches the window from whichever control has the focus, as a person presses it.
TEST_F(HelpKeysTest, F1InEveryWindowOpensItsOwnPage) {
    for (const Window& entry : windows()) {
        if (!entry.hasHelp)
            continue;
        SCOPED_TRACE(entry.name);
        QWidget* window = open(entry);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        help.hide();
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.pageTitle(), HelpTitles.value(entry.name));
        window->hide();
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// The controls of `window` that take the focus from a click or Tab: each has keys of its own.
QList<QWidget*> focusableControls(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) != 0)
            controls << child;
    }
    return controls;
}

TEST_F(HelpKeysTest, F1WithTheFocusOnAControlOpensTheWindowsPage) {
    for (const Window& entry : windows()) {
        if (!entry.hasHelp)
            continue;
        SCOPED_TRACE(entry.name);
        QWidget* window = open(entry);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const QList<QWidget*> controls = focusableControls(window);
        EXPECT_FALSE(controls.isEmpty());
        for (QWidget* control : controls) {
            control->setFocus();
            help.hide();
            QTest::keyClick(control, Qt::Key_F1);
            EXPECT_TRUE(help.isVisible()) << control->objectName().toStdString();
            EXPECT_EQ(help.pageTitle(), HelpTitles.value(entry.name))
                << control->objectName().toStdString();
        }
        window->hide();
    }
}

// Every window with a page offers it to the mouse: the "?" of its band or its own picture.
TEST_F(HelpKeysTest, EveryWindowWithAPageHasItsHelpButton) {
    const QMap<QString, QString> ownPictures = {
        {"frmTemplateSettings", "imgHelp"}, {"frmFactory", "imgHelp"}, {"frmComms", "imgHelp1"}};
    for (const Window& entry : windows()) {
        if (!entry.hasHelp || QString(entry.name) == "frmWizard")
            continue;
        SCOPED_TRACE(entry.name);
        QWidget* window = open(entry);
        const QString button = ownPictures.value(entry.name, "cmdHelp");
        QWidget* control = window->findChild<QWidget*>(button);
        ASSERT_NE(control, nullptr) << button.toStdString();
        if (button == "cmdHelp") {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(control)->text(), "?");
        }
        help.hide();
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_EQ(help.pageTitle(), HelpTitles.value(entry.name));
        window->hide();
    }
}

TEST_F(HelpKeysTest, TheHelpWindowClosesWithEscapeAndWithClose) {
    const QList<std::function<void()>> closings = {
        [this] { QTest::keyClick(help.findChild<QWidget*>("helpBrowser"), Qt::Key_Escape); },
        [this] { QTest::mouseClick(help.findChild<QWidget*>("cmdClose"), Qt::LeftButton); },
    };
    for (const auto& close : closings) {
        kl::app::subShowHelpTopic(app, kl::app::HtmlHelpContexts::frmRepeatSettings,
                                  "frmRepeatSettings");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
        help.findChild<QWidget*>("helpBrowser")->setFocus();
        close();
        EXPECT_FALSE(help.isVisible());
    }
}

TEST_F(HelpKeysTest, TheHelpPicturesAndTheQuestionMarkOpenTheirWindowsPage) {
    const QList<std::pair<QString, QString>> pictures = {
        {"frmTemplateSettings", "imgHelp"}, {"frmFactory", "imgHelp"}, {"frmComms", "imgHelp1"}};
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name.toStdString());
        for (const Window& entry : windows()) {
            if (entry.name != name)
                continue;
            QWidget* window = open(entry);
            help.hide();
            QWidget* control = window->findChild<QWidget*>(picture);
            ASSERT_NE(control, nullptr);
            QTest::mouseClick(control, Qt::LeftButton);
            EXPECT_EQ(help.pageTitle(), HelpTitles.value(name));
            window->hide();
        }
    }
}

// The guide has a page for every keyword the command line lists, linked from its contents.
TEST(HelpPages, EveryCommandLineKeywordHasItsPage) {
    const QDir folder(QStringLiteral(KL_HELP_SOURCE_FOLDER));
    QFile contents(folder.filePath("index.html"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(contents.readAll());
    for (const QString& line : kl::comms::commandLineUsageText(folder.path()).split("\r\n")) {
        if (!line.startsWith("kestrelink "))
            continue;
        const QString page = "keyword-" + line.section(' ', 1, 1).toLower() + ".html";
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();
        EXPECT_TRUE(index.contains("href=\"" + page + "\"")) << page.toStdString();
    }
}

} // namespace
