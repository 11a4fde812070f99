#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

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
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        help.hide();
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.pageTitle(), HelpTitles.value(entry.name));
        window->hide();
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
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
        if (!line.startsWith("KESTRELINK "))
            continue;
        const QString page = "keyword-" + line.section(' ', 1, 1).toLower() + ".html";
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();
        EXPECT_TRUE(index.contains("href=\"" + page + "\"")) << page.toStdString();
    }
}

} // namespace
