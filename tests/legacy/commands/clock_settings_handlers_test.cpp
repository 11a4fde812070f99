/*
 * Tests the legacy handlers for clock settings through HandlerTest's reply and payload helpers, on
 * a fixture clock numbered site 1, clock 2. A settings read keeps the whole reply as the clock's
 * settings file and learns the serial number from a line of its own. A refusal, an answer without
 * settings, or a file that cannot be written fails the read and ends the exchange. Writes and menu
 * keys report acceptance or refusal. blnLoadClockSettingsFor loads the text a settings write
 * sends, from the settings file named after the clock's numbers.
 */
#include "handler_test_support.h"

#include "legacy/commands/clock_settings_handlers.h"

namespace {

using kl::legacy::commands::blnLoadClockSettingsFor;

constexpr kl::model::CommandCode WriteSettings = 8;
constexpr kl::model::CommandCode ReadSettings = 9;
constexpr kl::model::CommandCode MenuKeys = 37;

// Site 1 and clock 2, each padded to four digits, name the file the fixture's clock reads.
const QString SettingsFile = "Time Clock Settings/Clock0001-0002.ini";

class ClockSettingsHandlers : public kl::test::HandlerTest {
protected:
    ClockSettingsHandlers() {
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
    }

    // The clock's settings text, as the settings write sends it.
    bool loadSettingsOfClock(QString& failure) {
        return blnLoadClockSettingsFor(services, clock, settingsText, failure);
    }
    // The settings files the program kept, each as the reply it was made of.
    QStringList keptReplies() const {
        // One entry per settings file written, in the order written, so two reads give two
        // entries.
        QStringList replies;
        for (const auto& file : services.data.clockFiles)
            replies << file.reply;
        return replies;
    }

    kl::model::ClockRecord clock;
    QString settingsText;
};

// The whole reply goes to the program's settings file, which splits it into lines.
TEST_F(ClockSettingsHandlers, SettingsReadIsKeptWholeAndNamesTheSerial) {
    const struct {
        const char* name;
        QByteArray payload;
        QString serial;
    } cases[] = {
        {"SerialAlone", "SerialNumber=A123", "A123"},
        {"KeyInAnyCase", "serialnumber=A123", "A123"},
        {"BlankBeforeEquals", "SerialNumber = A123", "unchanged"},
        {"FieldsWithoutLineEnds", "Volume=3~SerialNumber=A123", "unchanged"},
        {"LinesInOneField", "Volume=3\r\nSerialNumber=A123", "A123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing learned, no kept files and the end flag cleared, so every
        // expectation comes from that case alone.
        learned = {};
        last.endsExchange = false;
        services.data.clockFiles.clear();
        EXPECT_EQ(reply(ReadSettings, c.payload), "Clock # 1.1 -   Successful Clock Set Read");
        // clockReply builds the whole reply around the payload; the kept file holds exactly that
        // reply.
        EXPECT_EQ(keptReplies(), QStringList{QString::fromLatin1(kl::test::clockReply(c.payload))});
        EXPECT_EQ(learned.serialNumber.value_or("unchanged"), c.serial);
        EXPECT_EQ(learned.replyText.value_or(QString()), QString::fromLatin1(c.payload));
        EXPECT_TRUE(outcome.accepted);
        EXPECT_TRUE(last.endsExchange);
    }
}

TEST_F(ClockSettingsHandlers, SettingsThatCannotBeKeptEndTheExchangeWithAFailure) {
    services.data.refuseClockFiles = true;
    // Setting carriedOut first shows that the failed write clears it rather than leaving it as it
    // was.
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
    // The good read sets the file and serial that every later case must leave untouched.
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
        {"KeylessOnly",
         "=~ =", "Clock # 1.1 -   Clock Set Read Fail: the clock's answer holds no settings",
         "the clock's answer holds no settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        learned = {};
        last.endsExchange = false;
        // The outcome is reset and carriedOut set to true, so a false afterwards proves this
        // handler cleared it.
        outcome = {};
        outcome.carriedOut = true;
        EXPECT_EQ(reply(ReadSettings, c.payload), c.line);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_TRUE(last.endsExchange);
        EXPECT_FALSE(learned.serialNumber.has_value());
        EXPECT_EQ(keptReplies(), QStringList{QString::fromLatin1(
                                     kl::test::clockReply("SerialNumber=LEGSER2~Volume=4"))});
    }
}

TEST_F(ClockSettingsHandlers, EachClockIsSentItsOwnSettingsFile) {
    // Settings files are looked up by their full path under the program folder, and each lists its
    // lines.
    services.data.clockSettingsFiles[folder.filePath(SettingsFile)] = {"A=1", "B=2"};
    // The write command's own payload is empty; the settings travel as the text loaded below.
    EXPECT_TRUE(payload(WriteSettings).isEmpty());
    EXPECT_TRUE(learned.replyText.value_or(QString()).isEmpty());

    QString failure;
    EXPECT_TRUE(loadSettingsOfClock(failure));
    // Each line ends with CRLF, the last one included.
    EXPECT_EQ(settingsText, "A=1\r\nB=2\r\n");
    EXPECT_TRUE(services.flags.CommsBusy);
}

// A settings file the program's reader refuses (held, or not the user's own plain file) is
// never sent: the reader's reason is the failure, and the clock gets no settings.
TEST_F(ClockSettingsHandlers, ASettingsFileTheReaderRefusesIsNeverSent) {
    const QString path = folder.filePath(SettingsFile);
    services.data.clockSettingsFiles[path] = {"Volume=9"};
    services.data.heldFiles << path;
    settingsText = "another clock's settings";
    QString failure;
    EXPECT_FALSE(loadSettingsOfClock(failure));
    EXPECT_EQ(failure, path + " is held by another program");
    // The settings text of the clock sent before is cleared, so it cannot go out to this clock.
    EXPECT_TRUE(settingsText.isEmpty());
    EXPECT_TRUE(auditLog().contains("blnLoadFileDetailsFromAllFile()"));
}

TEST_F(ClockSettingsHandlers, MissingSettingsFileEndsTheRunWithABoxWhenSomeoneIsThere) {
    settingsText = "another clock's settings";
    QString failure;
    EXPECT_FALSE(loadSettingsOfClock(failure));
    EXPECT_EQ(failure, "No Clock Settings data file was found at " + folder.filePath(SettingsFile));
    EXPECT_TRUE(settingsText.isEmpty());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "LoadEmployeeFileDetails");
    EXPECT_EQ(dialogs.asked()[0].text,
              "No Clock Settings data files were found.  The file path it was looking for was :" +
                  folder.filePath(SettingsFile));

    // With RepeatEnabled set, the same failure shows no second box.
    services.settings.RepeatEnabled = true;
    EXPECT_FALSE(loadSettingsOfClock(failure));
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

TEST_F(ClockSettingsHandlers, ClockWhoseNumbersAreNoNumbersGetsNoSettings) {
    // A site number that does not read as a number fails before any file is sought, and the audit
    // log names the function that refused it.
    clock.SiteNumber = "one";
    QString failure;
    EXPECT_FALSE(loadSettingsOfClock(failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(auditLog().contains("blnDetailsClkWriteSets()"));
}

TEST_F(ClockSettingsHandlers, MenuKeysAreSentAsThreeCarriageReturnLines) {
    // Empty keys still give all three lines, each ending in a bare carriage return.
    EXPECT_EQ(payload(MenuKeys), "[SECURITY]\rConfigKey=\rBioKey=\r");
    services.settings.SettingConfigKey = "C0nf1g";
    services.settings.SettingBioKey = "B10";
    EXPECT_EQ(payload(MenuKeys), "[SECURITY]\rConfigKey=C0nf1g\rBioKey=B10\r");
    EXPECT_EQ(learned.replyText.value_or(QString()), "[SECURITY]\rConfigKey=C0nf1g\rBioKey=B10\r");
}

TEST_F(ClockSettingsHandlers, SettingsWritesTellAcceptanceAndRefusal) {
    // Write and menu-key lines put one space after the dash, while read lines put three.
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
