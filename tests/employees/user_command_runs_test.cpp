// The users window's runs through the comms engine: legacy clocks against the legacy clock
// simulator, the other families through a branch that records what reached it.

#include <functional>

#include "support/legacy_program_fixture.h"

#include "employees/user_command_runs.h"
#include "employees/user_list_rules.h"
#include "settings/credential_crypt.h"

namespace {

using kl::employees::UserCommandRuns;
using kl::employees::UserRunSelection;
using kl::model::DeviceFamily;
using kl::platform::MsgBoxAnswer;
using kl::test::ScriptedDialogs;

// 696 hex digits each. The legacy simulator serves them as text, and a get run stores each one
// decoded as a 348-byte file.
const QByteArray FirstTemplate = QByteArray(696, '1');
const QByteArray SecondTemplate = QByteArray(696, '2');

// A family branch that records each command with the user number and template index it
// was given, and lets a test play the clock's part.
class RecordingBranch final : public kl::command_run::FamilyBranch {
public:
    explicit RecordingBranch(kl::state::AppContext& app) : m_app(app) {}
    // The test plays the clock by setting the run's outcome names; they are what the branch
    // returns.
    kl::model::CommandOutcome sendCommand(kl::command_run::RunSession& session) override {
        // Each entry is clock index, command code and the run's template user id, for example
        // "0:30:12" for clock 0, command 30 and user 12.
        calls << QString("%1:%2:%3")
                     .arg(session.clockIndex)
                     .arg(session.command)
                     .arg(m_app.run.TemplateUserId);
        // The callback runs before the outcome is built, so a test can set LastResultOk or
        // CommandSucceeded for this very command.
        if (onCommand)
            onCommand(session.command);
        kl::model::CommandOutcome outcome;
        // carriedOut mirrors LastResultOk, while accepted holds only when CommandSucceeded is
        // exactly 1.
        outcome.carriedOut = m_app.run.LastResultOk;
        outcome.accepted = m_app.run.CommandSucceeded == 1;
        return outcome;
    }
    std::function<void(kl::model::CommandCode)> onCommand;
    QStringList calls;

private:
    kl::state::AppContext& m_app;
};

// Progress window that always starts and never reports a cancel. It keeps each update's maximum,
// value and info so tests can check a run's step total and texts.
class RecordingProgress final : public kl::base::ProgressWindow {
public:
    bool subFormStartProgress(const QString&, const QString&, const QString&, bool, bool,
                              const QString&) override {
        return true;
    }
    void subFormProgressUpdate(const QString&, const QString&, const QString& info, bool, bool,
                               qint32 maximum, qint32 value) override {
        maxima << maximum;
        values << value;
        infos << info;
    }
    void subFormCloseProgress() override {}
    bool pblnCancelSelMade() const override { return false; }
    QList<qint32> maxima;
    QList<qint32> values;
    QStringList infos;
};

class UserCommandRunsTest : public kl::test::LegacyProgramTest {
protected:
    // One recording branch for ZkTeco and one for R7. Ownership moves into families, and the kept
    // raw pointers let tests read the calls after a run.
    UserCommandRunsTest() {
        app.setProgressWindow(&progress);
        auto fake = std::make_unique<RecordingBranch>(app);
        other = fake.get();
        families.add(DeviceFamily::ZkTeco, std::move(fake));
        auto r7Fake = std::make_unique<RecordingBranch>(app);
        r7 = r7Fake.get();
        families.add(DeviceFamily::R7, std::move(r7Fake));
    }
    // Detaches the window before the member progress is destroyed, so app is not left holding a
    // pointer to it.
    ~UserCommandRunsTest() override { app.setProgressWindow(nullptr); }

    void addOtherClock(const QString& name, DeviceFamily family, bool enabled = true) {
        kl::model::ClockRecord clock;
        clock.Enabled = enabled;
        clock.SiteNumber = "1";
        // Numbers are the table size plus 10, so each added clock gets a number of its own.
        clock.ClockNumber = QString::number(app.ClockTable.size() + 10);
        clock.ClockName = name;
        clock.ConnectionType = "N";
        clock.IPAddress = "127.0.0.1";
        clock.DeviceFamily = family;
        app.ClockTable.push_back(clock);
    }
    // Loads the users of `employees` and checks those whose card is in `checked`.
    void loadUsers(const QByteArray& employees, const QStringList& checked) {
        folder.writeFile("data/Employee.txt", employees);
        kl::employees::loadUserTable(app);
        for (auto& row : app.EmployeeTable)
            row.Selected = checked.contains(row.CardId);
    }
    // Every clock of the table checked, as the window's working copy.
    UserRunSelection everyClock() {
        // Copies the clock table and checks every copy, disabled clocks included, so skipping
        // disabled clocks is left to the run itself.
        clocks = app.ClockTable;
        for (auto& clock : clocks)
            clock.Selected = true;
        return {clocks};
    }
    QStringList receivedCodes(const QStringList& codes) const {
        QStringList kept;
        // section(' ', 1, 1) is the second space-separated word: "0001.0002 FIR 12" gives "FIR".
        for (const QString& request : received())
            if (codes.contains(request.section(' ', 1, 1)))
                kept << request;
        return kept;
    }
    // The last dialog shown, which is the run's closing message.
    QString finalMessage() const { return dialogs.asked().back().text; }
    bool bioFile(const QString& name) const {
        return QFileInfo::exists(folder.filePath("data/BioImages/" + name));
    }
    void writeBioFile(const QString& name, const QByteArray& bytes = QByteArray(348, 'a')) const {
        folder.writeFile("data/BioImages/" + name, bytes);
    }
    // A profile file as the program stores one: the profile's JSON, encrypted, on one line.
    QByteArray profileFile(const QString& json) {
        // The final true argument and the Latin-1 conversion give the one encrypted line; CRLF
        // ends it as in the stored files.
        return kl::settings::strProfileEncryption(app.keys, app.reporter, json, true).toLatin1() +
               "\r\n";
    }

    RecordingProgress progress;
    RecordingBranch* other = nullptr;
    RecordingBranch* r7 = nullptr;
    std::vector<kl::model::ClockRecord> clocks;
    // Every run reaches the clocks through this callback, which passes clock index, command and
    // user to the comms engine. Both the legacy simulator and the recording branches therefore see
    // exactly the commands the run issues.
    UserCommandRuns runs{app, [this](qint16 clock, kl::model::CommandCode command, qint32 user) {
                             return engine.subNewStartCommsToClkOnList(clock, command, user);
                         }};
};

TEST_F(UserCommandRunsTest, EveryRunCountsCheckedUsersTimesCheckedEnabledClocks) {
    for (const char* name : {"A", "B", "C"})
        addOtherClock(name, DeviceFamily::ZkTeco);
    addOtherClock("Off", DeviceFamily::ZkTeco, false);
    // Three enabled clocks times two checked users gives 6 steps; the disabled clock and the
    // unchecked user 40 add none.
    loadUsers("****.****,12,Ann Lee\r\n****.****,30,Bo Chan\r\n****.****,40,Cy\r\n", {"12", "30"});
    // The window's five runs. Delete asks two confirmations first, and both are answered Yes here.
    const std::function<bool(const UserRunSelection&)> each[] = {
        [&](const auto& s) { return runs.cmdGetSelectedImages_Click(s); },
        [&](const auto& s) { return runs.cmdSendSelectedImages_Click(s); },
        [&](const auto& s) { return runs.cmdSetSelectedImagesActive_Click(s); },
        [&](const auto& s) { return runs.cmdSetSelectedImagesToInactive_Click(s); },
        [&](const auto& s) {
            dialogs.queueAnswer(MsgBoxAnswer::Yes);
            dialogs.queueAnswer(MsgBoxAnswer::Yes);
            return runs.cmdDeleteSelectedImages_Click(s);
        },
    };
    for (const auto& run : each) {
        progress.maxima.clear();
        // The selection is rebuilt for each run, so no run depends on the selection left by the
        // one before.
        ASSERT_TRUE(run(everyClock()));
        ASSERT_FALSE(progress.maxima.isEmpty());
        // The first progress update carries the run's step count.
        EXPECT_EQ(progress.maxima.front(), 6);
    }
    // The disabled clock (index 3) and the unchecked user (40) are never visited.
    for (const QString& call : other->calls) {
        EXPECT_FALSE(call.startsWith("3:"));
        EXPECT_FALSE(call.endsWith(":40"));
    }
    EXPECT_EQ(app.EmployeeTable[0].Status, "0");
}

TEST_F(UserCommandRunsTest, NothingRunsWithoutACheckedUserAndClock) {
    addOtherClock("A", DeviceFamily::ZkTeco);
    loadUsers("****.****,12,Ann Lee\r\n", {});
    // No user is checked, so the run stops at the selection check with a dialog and no branch is
    // called.
    EXPECT_FALSE(runs.cmdGetSelectedImages_Click(everyClock()));
    EXPECT_EQ(dialogs.asked().back().title, "Selection Required!");
    EXPECT_EQ(finalMessage(), "At least one Employee and one TimeClock needs to be select");
    EXPECT_TRUE(other->calls.isEmpty());
}

TEST_F(UserCommandRunsTest, GetFetchesEveryTemplateTheLegacyClockReports) {
    // The simulator holds two templates for card 12.
    ASSERT_TRUE(startSim(R"({"templates": {"12": [")" + FirstTemplate + R"(", ")" + SecondTemplate +
                         R"("]}})"));
    addClock("2");
    loadUsers("****.****,12,Ann Lee\r\n", {"12"});
    ASSERT_TRUE(runs.cmdGetSelectedImages_Click(everyClock()));

    // FIR comes first, then one DFT per template with a 1-based index, 12:1 and 12:2.
    EXPECT_EQ(receivedCodes({"FIR", "DFT"}),
              (QStringList{"0001.0002 FIR 12", "0001.0002 DFT 12:1", "0001.0002 DFT 12:2"}));
    EXPECT_TRUE(progress.infos.contains("Retrieving template 1 of 2"));
    EXPECT_TRUE(progress.infos.contains("Retrieving template 2 of 2"));
    // Clock template 1 is stored as 12_0.tem and template 2 as 12_1.tem, each decoded from hex,
    // and ImageCount counts the two.
    EXPECT_EQ(folder.readFile("data/BioImages/12_0.tem"), QByteArray(348, char(0x11)));
    EXPECT_EQ(folder.readFile("data/BioImages/12_1.tem"), QByteArray(348, char(0x22)));
    EXPECT_EQ(app.EmployeeTable[0].ImageCount, 2);
    EXPECT_EQ(finalMessage(), "Retrieve Template(s) Done!");
}

class DeleteRunTest : public UserCommandRunsTest {
protected:
    // Each delete test starts with a plain and an ANSI378 file of card 12 and a plain file of card
    // 112, whose name shares card 12's digits.
    void SetUp() override {
        writeBioFile("12_0.tem");
        writeBioFile("12_1_ANSI378.tem");
        writeBioFile("112_0.tem");
    }
    // Answers Yes to the two questions, then `localFiles` to deleting the local files.
    bool deleteTemplates(MsgBoxAnswer localFiles = MsgBoxAnswer::None) {
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        // MsgBoxAnswer::None queues nothing, for runs where the local-files question must not
        // come.
        if (localFiles != MsgBoxAnswer::None)
            dialogs.queueAnswer(localFiles);
        return runs.cmdDeleteSelectedImages_Click(everyClock());
    }
};

TEST_F(DeleteRunTest, RemovesOnlyTheCardsFilesOnceTheClockDeletedThem) {
    ASSERT_TRUE(startSim(R"({"templates": {"12": [")" + FirstTemplate + R"("]}})"));
    addClock("2");
    loadUsers("****.****,12,Ann Lee\r\n****.****,112,Bo Chan\r\n", {"12"});
    ASSERT_TRUE(deleteTemplates(MsgBoxAnswer::Yes));

    // The legacy clock gets TAR then DET for card 12 only; the unchecked card 112 gets neither.
    EXPECT_EQ(receivedCodes({"TAR", "DET"}), (QStringList{"0001.0002 TAR 12", "0001.0002 DET 12"}));
    const auto& asked = dialogs.asked();
    // Four dialogs: the two confirmations, the local-files question once the clock confirmed, and
    // the closing message.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].text, "Sure you want to delete selected Employee Images?");
    EXPECT_EQ(asked[1].text,
              "LAST WARNING, Employee images are about to be deleted!\r\n\r\nContinue to delete?");
    EXPECT_TRUE(asked[2].text.startsWith("The time clocks deleted the templates of 1 user(s)."));
    EXPECT_EQ(finalMessage(), "Delete Template(s) Done");
    // Both of card 12's files go whatever their kind, while 112_0.tem stays because it belongs to
    // another card.
    EXPECT_FALSE(bioFile("12_0.tem"));
    EXPECT_FALSE(bioFile("12_1_ANSI378.tem"));
    EXPECT_TRUE(bioFile("112_0.tem"));
}

TEST_F(DeleteRunTest, LocalFilesStayWhenTheUserSaysNo) {
    ASSERT_TRUE(startSim(R"({"templates": {"12": [")" + FirstTemplate + R"("]}})"));
    addClock("2");
    loadUsers("****.****,12,Ann Lee\r\n", {"12"});
    // The clock confirmed, but the No to the local-files question keeps the file.
    ASSERT_TRUE(deleteTemplates(MsgBoxAnswer::No));
    EXPECT_TRUE(bioFile("12_0.tem"));
}

TEST_F(DeleteRunTest, LocalFilesStayWhenAClockDidNotConfirm) {
    ASSERT_TRUE(startSim(R"({"templates": {"12": [")" + FirstTemplate +
                         R"("]}, "replies": {"DET": [{"payload": "NACK"}]}})"));
    addClock("2");
    addOtherClock("Zk", DeviceFamily::ZkTeco);
    loadUsers("****.****,12,Ann Lee\r\n", {"12"});
    ASSERT_TRUE(deleteTemplates());
    // One clock did not confirm, so the local-files question never comes: three dialogs, and the
    // closing message names the user whose files were kept.
    EXPECT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(finalMessage(), "Delete Template(s) Done\r\n\r\nAnn Lee ID:12: local template "
                              "files kept, the delete was not confirmed by every time clock\r\n");
    EXPECT_TRUE(bioFile("12_0.tem"));
    EXPECT_TRUE(bioFile("12_1_ANSI378.tem"));
}

TEST_F(DeleteRunTest, CancelStopsTheRunAndKeepsEveryLocalFile) {
    addOtherClock("Zk", DeviceFamily::ZkTeco);
    loadUsers("****.****,12,Ann Lee\r\n****.****,112,Bo Chan\r\n", {"12", "112"});
    // Every command reports a template and succeeds; command 30 also raises StopRequested, as if
    // Cancel were pressed mid-run.
    other->onCommand = [this](kl::model::CommandCode command) {
        app.run.TemplateAvailable = 1;
        app.run.CommandSucceeded = 1;
        if (command == 30)
            app.flags.StopRequested = true; // Cancel pressed while the clock answers
    };
    ASSERT_TRUE(deleteTemplates());
    // The run ends after its first command, so card 112 is never visited.
    EXPECT_EQ(other->calls, QStringList{"0:30:12"});
    // A stopped run asks no local-files question, so the files of both cards stay.
    EXPECT_EQ(dialogs.asked().size(), 3u);
    EXPECT_TRUE(finalMessage().endsWith("Stopped before the end: Cancel was pressed."));
    EXPECT_TRUE(bioFile("12_0.tem"));
    EXPECT_TRUE(bioFile("112_0.tem"));
}

TEST_F(UserCommandRunsTest, SendCountsOnlyAcknowledgedUsersAndSkipsOtherFamilies) {
    // The first UFD reply is a default one and the second a NACK, so of users 12 and 30 only the
    // first counts as sent.
    ASSERT_TRUE(startSim(R"({"replies": {"UFD": [{}, {"payload": "NACK"}]}})"));
    addClock("2");
    addOtherClock("Zk", DeviceFamily::ZkTeco);
    addOtherClock("Face", DeviceFamily::FaceTerminal);
    // fromHex turns each 696-digit text into 348 bytes; user 40 gets no file and so gets no UFD.
    writeBioFile("12_0.tem", QByteArray::fromHex(FirstTemplate));
    writeBioFile("30_0.tem", QByteArray::fromHex(SecondTemplate));
    loadUsers("****.****,12,Ann Lee\r\n****.****,30,Bo Chan\r\n****.****,40,Cy\r\n",
              {"12", "30", "40"});
    ASSERT_TRUE(runs.cmdSendSelectedImages_Click(everyClock()));

    QStringList sent;
    // left(22) keeps the code and the start of its argument, for example "0001.0002 UFD 12:1-1,1",
    // and drops the template data.
    for (const QString& request : receivedCodes({"HYG", "UFD"}))
        sent << request.left(22);
    EXPECT_EQ(sent,
              (QStringList{"0001.0002 HYG ", "0001.0002 UFD 12:1-1,1", "0001.0002 UFD 30:1-1,2"}));
    // One line per clock: the legacy clock's count out of its attempts, the ZkTeco clock skipped
    // and the face terminal reported as not supported.
    EXPECT_EQ(finalMessage(), "Sending profiles completed!\r\n\r\n"
                              "Clock (Door 2) 1 of 2 sent\r\n"
                              "Clock (Zk) skipped, not supported!\r\n"
                              "Clock (Face) not supported!\r\n");
    EXPECT_EQ(dialogs.asked().back().title, "Send profiles");
    // The ZkTeco branch receives no command at all from a send run.
    EXPECT_TRUE(other->calls.isEmpty());
}

// An R7-series clock keeps one profile per user: it is fetched once, and only when the
// clock reports a PIN, a profile or a special user.
TEST_F(UserCommandRunsTest, GetOnAnR7ClockFetchesTheProfileOnlyWhenThereIsOne) {
    addOtherClock("R7", DeviceFamily::R7);
    loadUsers("****.****,12,Ann Lee\r\n****.****,30,Bo Chan\r\n", {"12", "30"});
    // Command 35 reports a template for both users, but only user 30 gets a PIN, and that is what
    // brings the extra command 27.
    r7->onCommand = [this](kl::model::CommandCode command) {
        if (command != 35)
            return;
        app.run.TemplateAvailable = 1;
        if (app.run.TemplateUserId == 30)
            app.CurrentEmployee.Pin = "4321";
    };
    ASSERT_TRUE(runs.cmdGetSelectedImages_Click(everyClock()));
    // One 35 per user, then a single 27 for user 30 only.
    EXPECT_EQ(r7->calls, (QStringList{"0:35:12", "0:35:30", "0:27:30"}));
}

// A clock that speaks profiles gets one command 28 per user with a profile; only the sends
// it took count.
TEST_F(UserCommandRunsTest, SendOfProfilesCountsTheSendsTheClockTook) {
    // Profile files for users 12 and 30 in the stored encrypted form; user 40 has only a plain
    // template.
    addOtherClock("R7", DeviceFamily::R7);
    writeBioFile("12_ANSI378+.tem", profileFile(R"({"CardID":"12"})"));
    writeBioFile("30_ANSI378+.tem", profileFile(R"({"CardID":"30"})"));
    writeBioFile("40_0.tem");
    loadUsers("****.****,12,Ann Lee\r\n****.****,30,Bo Chan\r\n****.****,40,Cy\r\n",
              {"12", "30", "40"});
    // Command 0 makes the clock report ansi378+ as its template type; after that only user 30's
    // command succeeds.
    r7->onCommand = [this](kl::model::CommandCode command) {
        if (command == 0)
            app.run.TemplateType = "ansi378+";
        app.run.LastResultOk = command == 0 || app.run.TemplateUserId == 30;
    };
    ASSERT_TRUE(runs.cmdSendSelectedImages_Click(everyClock()));
    // Command 0 comes first with user 0, then one 28 per user with a profile file; user 40 gets
    // none.
    EXPECT_EQ(r7->calls, (QStringList{"0:0:0", "0:28:12", "0:28:30"}));
    // User 12's send was not taken, so the count reads 1 of 2.
    EXPECT_EQ(finalMessage(), "Sending profiles completed!\r\n\r\nClock (R7) 1 of 2 sent\r\n");
}

TEST_F(UserCommandRunsTest, ACardThatIsNoUserNumberIsSkippedWithALine) {
    addOtherClock("Zk", DeviceFamily::ZkTeco);
    // A card with a path part and an 11-digit card are not user numbers.
    loadUsers("****.****,12,Ann Lee\r\n****.****,../1,Bad Path\r\n****.****,99999999999,Long\r\n",
              {"12", "../1", "99999999999"});
    ASSERT_TRUE(runs.cmdSetSelectedImagesActive_Click(everyClock()));
    // Only card 12 gets command 31; the other two each get a line in the closing message.
    EXPECT_EQ(other->calls, QStringList{"0:31:12"});
    EXPECT_EQ(finalMessage(),
              "User Activation Done!\r\n\r\n"
              "Bad Path ID:../1 skipped: the card number is not a user number of up to 10 "
              "digits\r\n"
              "Long ID:99999999999 skipped: the card number is not a user number of up to 10 "
              "digits\r\n");
    // Skipped users are left out of the step count: 1 user on 1 clock.
    EXPECT_EQ(progress.maxima.front(), 1);
}

} // namespace
