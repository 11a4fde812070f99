/*
 * Checks that F1, each window's "?" button and its help pictures open the help page titled in
 * HelpTitles, that the help window closes with Escape and with Close, and that the guide's source
 * pages agree with the command line's usage text and exit codes. The fixture points the
 * application's help path at the guide's source folder and makes its own HelpWindow the platform's
 * help viewer, so every help request lands in `help`, where pageTitle() tells which page opened.
 * Tests open each window from windows(), hide `help` before each press so that isVisible() shows
 * what that press did, and hide the window again before moving to the next. The HelpPages tests
 * need no window: they read the guide's files and the README straight from disk.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "app/help_topics.h"
#include "comms/command_line.h"
#include "comms/command_line_exit.h"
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
    // The help path is set before any test opens a window, and the viewer is registered so that
    // every help request from the windows under test opens this member rather than another viewer.
    HelpKeysTest() {
        app.HelpFilePath = QStringLiteral(KL_HELP_SOURCE_FOLDER);
        kl::platform::setHelpViewer(&help);
    }
    // Clears the registration in the destructor body, which runs before `help` is destroyed, so
    // the platform never holds a pointer to a destroyed window.
    ~HelpKeysTest() override { kl::platform::setHelpViewer(nullptr); }

    kl::windows::HelpWindow help;
};

// F1 reaches the window from whichever control has the focus, as a person presses it.
TEST_F(HelpKeysTest, F1InEveryWindowOpensItsOwnPage) {
    // Only entries marked hasHelp are walked; HelpTitles.value() gives an empty title for any
    // window missing from the map, and that fails the comparison.
    for (const Window& entry : windows()) {
        if (!entry.hasHelp)
            continue;
        SCOPED_TRACE(entry.name);
        QWidget* window = open(entry);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // With no focused child, the key goes to the window itself, so windows without focusable
        // controls are still tested.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        help.hide();
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.pageTitle(), HelpTitles.value(entry.name));
        window->hide();
    }
    // No message box may appear anywhere in the walk; the joined texts are printed if one does.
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
        // Every window with a page must offer at least one such control; otherwise the inner loop
        // would pass without testing anything.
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
    // Windows that show a help picture in place of the band's "?" button; value() falls back to
    // "cmdHelp" for every other window.
    const QMap<QString, QString> ownPictures = {
        {"frmTemplateSettings", "imgHelp"}, {"frmFactory", "imgHelp"}, {"frmComms", "imgHelp1"}};
    for (const Window& entry : windows()) {
        // The wizard is left out of this walk.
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
    // Each closing starts from the same state: the help window is shown on a topic and active, and
    // the browser has the focus.
    const QList<std::function<void()>> closings = {
        [this] { QTest::keyClick(help.findChild<QWidget*>("helpBrowser"), Qt::Key_Escape); },
        [this] { QTest::mouseClick(help.findChild<QWidget*>("cmdClose"), Qt::LeftButton); },
    };
    for (const auto& close : closings) {
        kl::app::subShowHelpTopic(app, kl::app::HtmlHelpContexts::frmRepeatSettings,
                                  "frmRepeatSettings");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
        // The focus is put on the browser so that Escape is tested as it arrives from the page a
        // person reads, not from the Close button.
        help.findChild<QWidget*>("helpBrowser")->setFocus();
        close();
        EXPECT_FALSE(help.isVisible());
    }
}

TEST_F(HelpKeysTest, TheHelpPicturesAndTheQuestionMarkOpenTheirWindowsPage) {
    const QList<std::pair<QString, QString>> pictures = {
        {"frmTemplateSettings", "imgHelp"}, {"frmFactory", "imgHelp"}, {"frmComms", "imgHelp1"}};
    // Matches each pair to its entry in windows() by name; a name with no entry opens nothing, so
    // the test passes for it.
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
    // The usage text is split on CRLF. Only lines that start with the program's name and a space
    // are usage lines, and their second word is the keyword; for example, a second word SYNC gives
    // the page "keyword-sync.html".
    for (const QString& line : kl::comms::commandLineUsageText(folder.path()).split("\r\n")) {
        if (!line.startsWith("kestrelink "))
            continue;
        const QString page = "keyword-" + line.section(' ', 1, 1).toLower() + ".html";
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();
        EXPECT_TRUE(index.contains("href=\"" + page + "\"")) << page.toStdString();
    }
}

// The guide's pages and the README, each as its paragraphs (a table row each too), tags and
// marks left in.
QMap<QString, QStringList> guideAndReadmeParagraphs() {
    // HTML pages are cut at each opening <p>, <tr>, <li> or <dt>, so every table row is its own
    // paragraph. The README is cut at blank lines and also where a line starts with "|", so each
    // Markdown table row stands alone.
    QMap<QString, QStringList> paragraphs;
    const QDir folder(QStringLiteral(KL_HELP_SOURCE_FOLDER));
    for (const QString& name : folder.entryList({"*.html"}, QDir::Files)) {
        QFile page(folder.filePath(name));
        EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << name.toStdString();
        paragraphs[name] = QString::fromUtf8(page.readAll())
                               .split(QRegularExpression("<p>|<tr>|<li>|<dt>"), Qt::SkipEmptyParts);
    }
    QFile readme(QStringLiteral(KL_README_FILE));
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
    paragraphs["README.md"] =
        QString::fromUtf8(readme.readAll())
            .split(QRegularExpression("\\n\\s*\\n|\\n\\|"), Qt::SkipEmptyParts);
    return paragraphs;
}

// Every exit code the guide and the README name is one the program gives; each table of the
// codes lists every one of them; and where a paragraph names `timeout` beside the program's
// codes it names the code that `timeout` itself ends with when its time runs out, which
// is not the program's.
TEST(HelpPages, EveryExitCodeTheGuideAndTheReadmeNameIsTheProgramsOwn) {
    namespace Exit = kl::comms::CommandLineExit;
    // The order matters: each code table found must list exactly these codes, in this order.
    const QList<int> programCodes = {Exit::Done,
                                     Exit::SettingsRefused,
                                     Exit::ProgramFolderHeld,
                                     Exit::ProgramFolderUnusable,
                                     Exit::RunFilesIncomplete,
                                     Exit::WindowedProgramMissing,
                                     Exit::CommandFailed,
                                     Exit::UnknownKeyword,
                                     Exit::ClockingsKeptAside};
    const int timeoutsOwnCode = 124;
    // Matches "exit code", "exits with code", "code" or "codes", an optional "is", then numbers
    // joined by commas, "and" or "or". For example, "codes 2, 3 or 7" captures "2, 3 or 7", which
    // the split on non-digits turns into 2, 3 and 7.
    const QRegularExpression namedCodes(
        "\\b(?:exit code|exits with "
        "code|codes?)\\s+(?:is\\s+)?(\\d+(?:(?:,\\s*|\\s+and\\s+|\\s+or\\s+)\\d+)*)",
        QRegularExpression::CaseInsensitiveOption);
    // A row is a paragraph that starts with a number, either in a <td> cell or followed by a
    // Markdown "|".
    const QRegularExpression tableRow("^\\s*(?:<td>)?\\s*(\\d+)\\s*(?:</td>|\\|)");
    const QRegularExpression codeTableHead("<th>code</th>|^\\|?\\s*code\\s*\\|\\s*meaning");
    const QRegularExpression rowRule("^\\s*-+\\s*\\|");
    const QRegularExpression timeoutCommand("<code>timeout[ <]|`timeout[ `]");
    const QMap<QString, QStringList> pages = guideAndReadmeParagraphs();
    for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
        SCOPED_TRACE(page.key().toStdString());
        QList<int> tabled;
        // The table state carries from one paragraph to the next within a page; the row check runs
        // before the state is updated, so the head paragraph itself is never counted as a row.
        bool inCodeTable = false;
        for (const QString& paragraph : page.value()) {
            QList<int> named;
            for (const QRegularExpressionMatch& match : namedCodes.globalMatch(paragraph)) {
                for (const QString& number :
                     match.captured(1).split(QRegularExpression("\\D+"), Qt::SkipEmptyParts))
                    named << number.toInt();
            }
            const QRegularExpressionMatch row = tableRow.match(paragraph);
            if (inCodeTable && row.hasMatch()) {
                tabled << row.captured(1).toInt();
                named << row.captured(1).toInt();
            }
            // The head of a code table turns the state on. A closing </table>, or a paragraph that
            // is neither a numbered row nor a Markdown "---|" rule, turns it off, so a rule line
            // between the head and the first row does not end the table.
            if (codeTableHead.match(paragraph).hasMatch())
                inCodeTable = true;
            else if (paragraph.contains("</table>") ||
                     (!row.hasMatch() && !rowRule.match(paragraph).hasMatch()))
                inCodeTable = false;
            for (const int code : std::as_const(named))
                EXPECT_TRUE(programCodes.contains(code))
                    << code << " in: " << paragraph.simplified().toStdString();
            // The timeout check applies only to paragraphs that named some code, whether in words
            // or as a table row.
            if (!named.isEmpty() && timeoutCommand.match(paragraph).hasMatch()) {
                EXPECT_TRUE(paragraph.contains(QString::number(timeoutsOwnCode)))
                    << "timeout named beside exit codes without its own: "
                    << paragraph.simplified().toStdString();
            }
        }
        // Pages without a code table are not held to the full list.
        if (!tabled.isEmpty()) {
            EXPECT_EQ(tabled, programCodes);
        }
    }
}

// Every keyword page of the guide is of a keyword the command line takes.
TEST(HelpPages, EveryKeywordPageIsOfAKeywordTheProgramTakes) {
    const QDir folder(QStringLiteral(KL_HELP_SOURCE_FOLDER));
    const QString usage = kl::comms::commandLineUsageText(folder.path());
    for (const QString& page : folder.entryList({"keyword-*.html"}, QDir::Files)) {
        // Recovers the keyword from the file name: "keyword-sync.html" becomes "sync.html", then
        // "sync", then "SYNC", which the usage text must show after the program's name and before
        // a space.
        const QString keyword = page.section('-', 1).section('.', 0, 0).toUpper();
        EXPECT_TRUE(usage.contains("kestrelink " + keyword + ' ')) << page.toStdString();
    }
}

} // namespace
