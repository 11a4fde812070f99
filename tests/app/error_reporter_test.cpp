/*
 * Checks how error text is built and when the reporter writes to the audit log or shows a box.
 * strBuildErrorMessage puts "Error N (source) in module:procedure" above the description and hands
 * the title back through an argument. The Reporter fixture pins the clock to 14:05:09 on
 * 2026-12-11, which fixes the audit log's name and each line's time. ScriptedDialogs records every
 * box that is asked for instead of showing it.
 */
#include <gtest/gtest.h>

#include "base/dashboard_message_box.h"
#include "base/scheduled_work.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

using kl::base::strBuildErrorMessage;
using kl::test::ScriptedDialogs;

namespace {

struct MessageCase {
    const char* name;
    QString module, procedure, source;
    qint64 number;
    QString expectedText, expectedTitle;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessage, BuildsTextAndTitle) {
    const MessageCase& c = GetParam();
    QString title;
    // The description is passed as "Bad". Number 0 and the number in ComponentBase give the
    // description alone.
    EXPECT_EQ(strBuildErrorMessage(c.module, c.procedure, c.source, c.number, "Bad", title),
              c.expectedText);
    EXPECT_EQ(title, c.expectedTitle);
}

// An empty source drops the brackets and an empty module drops "module:". The title joins module
// and procedure with " - ", or shows whichever one is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMessage,
    ::testing::Values(MessageCase{"WithSource", "basThisApp", "blnReadIniFiles()", "X", 5,
                                  "Error 5 (X) in basThisApp:blnReadIniFiles()\r\nBad",
                                  "basThisApp - blnReadIniFiles()"},
                      MessageCase{"NumberZero", "basThisApp", "blnReadIniFiles()", "X", 0, "Bad",
                                  "basThisApp - blnReadIniFiles()"},
                      MessageCase{"ComponentBase", "basThisApp", "p()", "X", -2147221504, "Bad",
                                  "basThisApp - p()"},
                      MessageCase{"EmptySource", "frmComms", "p()", "", 13,
                                  "Error 13 in frmComms:p()\r\nBad", "frmComms - p()"},
                      MessageCase{"EmptyModule", "", "p()", "X", 13, "Error 13 (X) in p()\r\nBad",
                                  "p()"},
                      MessageCase{"EmptyProcedure", "basThisApp", "", "", 75,
                                  "Error 75 in basThisApp:\r\nBad", "basThisApp"}),
    [](const auto& info) { return std::string(info.param.name); });

class Reporter : public ::testing::Test {
protected:
    // The file name carries the pinned date.
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    ScriptedDialogs dialogs;
    kl::state::AppContext app;
};

TEST_F(Reporter, LogsOnlyWhenBothLogSwitchesAreOn) {
    app.settings.LogGeneralErrors = true;
    // LogGeneralErrors alone writes nothing, not even the Logs folder. With AuditLogEnabled as
    // well, the line starts with the 12-hour time.
    app.reporter.subReportError(false, "basThisApp", "p()", "", 5, "first");
    EXPECT_FALSE(QFile::exists(folder.filePath("Logs")));

    app.settings.AuditLogEnabled = true;
    app.reporter.subReportError(false, "basThisApp", "p()", "", 5, "second");
    EXPECT_EQ(auditLog(), "02:05:09 PM: Error 5 in basThisApp:p()\r\nsecond\r\n");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(Reporter, ShowsAskedForBoxOnlyWhenAPersonIsThere) {
    // When a box is asked for, the reporter shows an exclamation box with the message's title.
    // After that, a command-line run or the repeat schedule stops any further box.
    app.reporter.subReportError(true, "frmComms", "p()", "", 5, "Bad");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].style, kl::platform::MsgBoxStyle::Exclamation);
    EXPECT_EQ(dialogs.asked()[0].title, "frmComms - p()");

    app.flags.UnattendedMode = true;
    app.reporter.subReportError(true, "frmComms", "p()", "", 5, "Bad");
    app.flags.UnattendedMode = false;
    app.settings.RepeatEnabled = true;
    app.reporter.subReportError(true, "frmComms", "p()", "", 5, "Bad");
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

TEST_F(Reporter, LoggedBoxInRepeatModeShowsOnlyWhileOnHold) {
    app.settings.AuditLogEnabled = true;
    app.settings.RepeatEnabled = true;
    // Under the repeat schedule a critical message is only logged until RepeatOnHold is set, and
    // then its box is shown.
    app.reporter.subMsgCritical("Bad folder", "Save");
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(auditLog(), "02:05:09 PM: Bad folder\r\n");

    app.flags.RepeatOnHold = true;
    app.reporter.subMsgCritical("Bad folder", "Save");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].style, kl::platform::MsgBoxStyle::Critical);
}

TEST_F(Reporter, CommandLineRunNeverShowsABoxEvenWhileOnHold) {
    app.flags.UnattendedMode = true;
    app.flags.RepeatOnHold = true;
    // UnattendedMode outweighs RepeatOnHold for both the logged box and the older error box.
    app.reporter.subMsgBoxLogged("text", 0, "title");
    app.reporter.subShowErrorBox("strGetIniFileDetail", 53, "File not found");
    EXPECT_TRUE(dialogs.asked().empty());
}

// The schedule's own work asks nobody, even while a person holds the schedule; a box asked from
// an event its waits let run (a person's key) is that person's and is shown.
TEST_F(Reporter, ScheduledWorkShowsNoBoxButAPersonsBoxInsideItIsShown) {
    app.settings.RepeatEnabled = true;
    app.flags.RepeatOnHold = true;
    {
        // Within this guard's scope MsgBox answers None and records no box. The queued Yes comes
        // back only to the call made under the EventTurn.
        const kl::base::ScheduledWork scheduled(app.flags);
        app.reporter.subMsgBoxLogged("Bad folder", 0, "Save");
        EXPECT_EQ(kl::base::MsgBox(app.flags, "Send failed", 0, "Send"),
                  kl::platform::MsgBoxAnswer::None);
        EXPECT_TRUE(dialogs.asked().empty());
        const kl::platform::EventTurn personsKey;
        dialogs.queueAnswer(kl::platform::MsgBoxAnswer::Yes);
        EXPECT_EQ(kl::base::MsgBox(app.flags, "Exit?", kl::platform::MsgBoxStyle::YesNo, "Quit"),
                  kl::platform::MsgBoxAnswer::Yes);
    }
    // Outside the guard, with the schedule still on hold, the logged box is shown, making two
    // boxes in all.
    app.reporter.subMsgBoxLogged("Bad folder", 0, "Save");
    EXPECT_EQ(dialogs.asked().size(), 2u);
}

TEST_F(Reporter, StyleZeroShowsAnInformationBox) {
    // Style 0 is shown as an information box.
    app.reporter.subMsgBoxLogged("Done", 0, "Kestrelink");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].style, kl::platform::MsgBoxStyle::Information);
}

TEST_F(Reporter, OlderErrorBoxShowsNumberAndDescription) {
    // The older box shows "number - description" under a title of "ERROR - " followed by the
    // procedure's name.
    app.reporter.subShowErrorBox("strGetIniFileDetail", 53, "File not found");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "53 - File not found");
    EXPECT_EQ(dialogs.asked()[0].title, "ERROR - strGetIniFileDetail");
}

} // namespace
