#include "program_handler_test.h"

#include "legacy/commands/clock_settings_handlers.h"
#include "support/planted_files.h"

namespace {

using kl::legacy::commands::blnLoadClockSettingsFor;

constexpr kl::model::CommandCode WriteSettings = 8;
constexpr kl::model::CommandCode ReadSettings = 9;
constexpr kl::model::CommandCode MenuKeys = 37;

const QString SettingsFile = "Time Clock Settings/Clock0001-0002.ini";

class ClockSettingsHandlers : public kl::test::ProgramHandlerTest {
protected:
    ClockSettingsHandlers() {
        kl::model::ClockRecord clock;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        app.ClockTable.push_back(clock);
    }

    // The clock's settings text, as the settings write sends it.
    bool loadSettingsOfClock0(QString& failure) {
        return blnLoadClockSettingsFor(family.services(), app.ClockTable[0], settingsText, failure);
    }

    QString settingsText;
};

TEST_F(ClockSettingsHandlers, SettingsReadIsKeptOneLinePerFieldAndNamesTheSerial) {
    const struct {
        const char* name;
        QByteArray payload;
        QByteArray file;
        QString serial;
    } cases[] = {
        {"SerialAlone", "SerialNumber=A123", "SerialNumber=A123\r\n", "A123"},
        {"KeyInAnyCase", "serialnumber=A123", "serialnumber=A123\r\n", "A123"},
        {"BlankBeforeEquals", "SerialNumber = A123", "SerialNumber = A123\r\n", "unchanged"},
        {"FieldsWithoutLineEnds", "Volume=3~SerialNumber=A123", "Volume=3\r\nSerialNumber=A123\r\n",
         "unchanged"},
        {"LinesInOneField", "Volume=3\r\nSerialNumber=A123", "Volume=3\r\nSerialNumber=A123\r\n",
         "A123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        learned = {};
        last.endsExchange = false;
        EXPECT_EQ(reply(ReadSettings, c.payload), "Clock # 1.1 -   Successful Clock Set Read");
        EXPECT_EQ(folder.readFile(SettingsFile), c.file);
        EXPECT_EQ(learned.serialNumber.value_or("unchanged"), c.serial);
        EXPECT_EQ(learned.replyText.value_or(QString()), QString::fromLatin1(c.payload));
        EXPECT_TRUE(outcome.accepted);
        EXPECT_TRUE(last.endsExchange);
    }
}

TEST_F(ClockSettingsHandlers, SettingsThatCannotBeKeptEndTheExchangeWithAFailure) {
    // A file where the folder belongs: nothing can be written into it.
    folder.writeFile("Time Clock Settings", "in the way");
    outcome.carriedOut = true;
    EXPECT_EQ(reply(ReadSettings, "SerialNumber=A123"),
              "Clock # 1.1 -   Clock Set Read Fail: settings file not written");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_TRUE(learned.serialNumber.value_or(QString()).isEmpty());
}

// The kept file is the last good read: a refusal, or an answer that holds no settings, fails
// the read and leaves the file and the serial number as that read left them.
TEST_F(ClockSettingsHandlers, AnAnswerWithoutSettingsFailsAndKeepsTheLastGoodRead) {
    ASSERT_EQ(reply(ReadSettings, "SerialNumber=LEGSER2~Volume=4"),
              "Clock # 1.1 -   Successful Clock Set Read");
    const struct {
        const char* name;
        QByteArray payload;
        QString line;
        QString reason;
    } cases[] = {
        {"Refused", "NACK", "Clock # 1.1 -   Clock Set Read Fail",
         "the clock refused the command (it answered NACK)"},
        {"AcknowledgedOnly", "ACK",
         "Clock # 1.1 -   Clock Set Read Fail: the clock's answer holds no settings",
         "the clock's answer holds no settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        learned = {};
        last.endsExchange = false;
        outcome = {};
        outcome.carriedOut = true;
        EXPECT_EQ(reply(ReadSettings, c.payload), c.line);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_TRUE(last.endsExchange);
        EXPECT_FALSE(learned.serialNumber.has_value());
        EXPECT_EQ(folder.readFile(SettingsFile), "SerialNumber=LEGSER2\r\nVolume=4\r\n");
    }
}

TEST_F(ClockSettingsHandlers, EachClockIsSentItsOwnSettingsFile) {
    folder.writeFile(SettingsFile, "A=1\r\nB=2");
    EXPECT_TRUE(payload(WriteSettings).isEmpty());
    EXPECT_TRUE(learned.replyText.value_or(QString()).isEmpty());

    QString failure;
    EXPECT_TRUE(loadSettingsOfClock0(failure));
    EXPECT_EQ(settingsText, "A=1\r\nB=2\r\n");
    EXPECT_TRUE(app.flags.CommsBusy);
}

// A clock settings file is the program's own, written by a settings read: a link (which
// would send a private file to the clock), another user's file, a pipe or a folder in its
// place is refused at once and named, and the clock is sent nothing.
TEST_F(ClockSettingsHandlers, ASettingsFileThatIsNotTheUsersOwnIsNeverSent) {
    const QString path = folder.filePath(SettingsFile);
    for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
        SCOPED_TRACE(c.name);
        kl::test::plant(c.kind, path, folder.filePath("private.csv"), "Volume=9\r\n");
        settingsText = "another clock's settings";
        QString failure;
        bool loaded = true;
        kl::test::readsPromptly(path, [&] { loaded = loadSettingsOfClock0(failure); });
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(failure.startsWith("Refused " + path + ": ")) << failure.toStdString();
        EXPECT_TRUE(settingsText.isEmpty());
    }
}

TEST_F(ClockSettingsHandlers, MissingSettingsFileEndsTheRunWithABoxWhenSomeoneIsThere) {
    settingsText = "another clock's settings";
    QString failure;
    EXPECT_FALSE(loadSettingsOfClock0(failure));
    EXPECT_EQ(failure, "No Clock Settings data file was found at " + folder.filePath(SettingsFile));
    EXPECT_TRUE(settingsText.isEmpty());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "LoadEmployeeFileDetails");
    EXPECT_EQ(dialogs.asked()[0].text,
              "No Clock Settings data files were found.  The file path it was looking for was :" +
                  folder.filePath(SettingsFile));

    app.settings.RepeatEnabled = true;
    EXPECT_FALSE(loadSettingsOfClock0(failure));
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

TEST_F(ClockSettingsHandlers, ClockWhoseNumbersAreNoNumbersGetsNoSettings) {
    app.ClockTable[0].SiteNumber = "one";
    QString failure;
    EXPECT_FALSE(loadSettingsOfClock0(failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(auditLog().contains("blnDetailsClkWriteSets()"));
}

TEST_F(ClockSettingsHandlers, MenuKeysAreSentAsThreeCarriageReturnLines) {
    EXPECT_EQ(payload(MenuKeys), "[SECURITY]\rConfigKey=\rBioKey=\r");
    app.settings.SettingConfigKey = "C0nf1g";
    app.settings.SettingBioKey = "B10";
    EXPECT_EQ(payload(MenuKeys), "[SECURITY]\rConfigKey=C0nf1g\rBioKey=B10\r");
    EXPECT_EQ(learned.replyText.value_or(QString()), "[SECURITY]\rConfigKey=C0nf1g\rBioKey=B10\r");
}

TEST_F(ClockSettingsHandlers, SettingsWritesTellAcceptanceAndRefusal) {
    EXPECT_EQ(reply(WriteSettings, "ACK"), "Clock # 1.1 - Clock Set Upload OK");
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(reply(WriteSettings, "NACK"), "Clock # 1.1 - Clock Set Upload Fail");
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(reply(MenuKeys, "ACK"), "Clock # 1.1 - Clock Set Menu Keys OK");
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(reply(MenuKeys, "NACK"), "Clock # 1.1 - Clock Set Menu Keys Fail");
    EXPECT_FALSE(outcome.accepted);
}

} // namespace
