// An R7 clock's download into the program's payroll and reject files: what the export writer
// cannot carry is kept aside, and a payroll folder that goes mid-download ends it.

#include <QFile>
#include <QJsonArray>

#include "device_common/pending_record.h"
#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_poll.h"
#include "support/r7_program_fixture.h"

namespace kl::test {
namespace {

using namespace devices::r7;

class R7PayrollFileTest : public R7ProgramTest {
protected:
    bool download(bool clear) {
        R7Call downloading = call();
        QString url;
        R7Download done;
        const bool result = blnR7GetClockingsWithClear(clockings, downloading, url, clear, done);
        resultText = downloading.resultText;
        rejectedClockings =
            done.verdict && done.verdict->counts ? done.verdict->counts->keptAside : 0;
        return result;
    }

    // The lines of the payroll file.
    QStringList exported() const {
        return QString::fromLatin1(dataFile("Transactions.txt")).split("\r\n", Qt::SkipEmptyParts);
    }
    QByteArray rejectedBytes() const { return dataFile("Rejected_Transactions.txt"); }

    // A new installation's first download: no export and no pending record of a download before.
    void forgetEarlierDownloads() {
        QFile::remove(folder.filePath("data/Transactions.txt"));
        QFile::remove(device_common::PendingRecord(app.ClockTable[0]).path());
    }

    // The requests of `method` the clock had, without the poll that reads the count.
    qsizetype requests(const QString& method) const {
        qsizetype count = 0;
        for (const R7Request& request : sim->journal())
            count += request.method == method && request.path != "/API/Poll";
        return count;
    }

    qsizetype clockingsLeft() {
        R7Call poll = call();
        QString url;
        model::R7PollResult result;
        EXPECT_TRUE(blnR7PollDevice(poll, url, result));
        return result.NumberOfClockings;
    }

    QString resultText;
    qsizetype rejectedClockings = 0;
};

// A clocking the export cannot carry is kept in the reject file, and the download's count of
// such clockings reaches the command's outcome.
TEST_F(R7PayrollFileTest, ClockingsKeptInTheRejectFileAreCounted) {
    QJsonArray clockings = numberedClockings(3);
    QJsonObject quoted = clockings[1].toObject();
    quoted["CardID"] = "12\"34";
    clockings[1] = quoted;
    startClock({{"clockings", clockings}});
    EXPECT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(rejectedClockings, 1);
    EXPECT_EQ(exported().size(), 2);
    EXPECT_EQ(clockingsLeft(), 0);
}

// A value holding a comma or a line break is never written altered (card 407,21 is not card
// 40721, another employee's): its clocking is kept in the reject file with the reason, the
// others are exported, and the clock is emptied.
TEST_F(R7PayrollFileTest, AValueTheExportCannotCarryIsKeptInTheRejectFile) {
    QJsonArray clockings = numberedClockings(3);
    QJsonObject comma = clockings[0].toObject();
    comma["CardID"] = "407,21";
    clockings[0] = comma;
    QJsonObject lineBreak = clockings[1].toObject();
    lineBreak["Level2"] = "J\r\n0001.0002,I,999,05/03/2022,14:07:09";
    clockings[1] = lineBreak;
    startClock({{"clockings", clockings}, {"generate", 1}});
    ASSERT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(exported(), QStringList({"0001.0002,I,1234,05/03/2022,14:07:09,,,,,,",
                                       "0001.0002,I,1001,05/03/2022,14:00:01,,,,,,"}));
    const QStringList rejected =
        QString::fromLatin1(rejectedBytes()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rejected.size(), 2);
    EXPECT_TRUE(rejected[0].endsWith(
        "comma or line break inside a value - 0001.0002,I,407[1A]21,05/03/2022,14:07:09,,,,,,"))
        << rejected[0].toStdString();
    EXPECT_TRUE(rejected[1].contains("comma or line break inside a value"))
        << rejected[1].toStdString();
    EXPECT_TRUE(rejected[1].contains(",J[1A][1A]0001.0002[1A]I[1A]999"))
        << rejected[1].toStdString();
    EXPECT_EQ(clockingsLeft(), 0);
}

// Cards of characters the export's code page lacks are not exported as "??", which would make
// two cards one: each goes to the reject file with its reason, shown as it came, and is
// cleared with its page.
TEST_F(R7PayrollFileTest, ACardOutsideTheExportsCodePageGoesToTheRejectFile) {
    QJsonArray clockings = numberedClockings(3);
    for (const int n : {0, 1}) {
        QJsonObject clocking = clockings[n].toObject();
        clocking["CardID"] =
            n == 0 ? QStringLiteral("\u20AC\u4E2D") : QStringLiteral("\u20AC\u6587");
        clockings[n] = clocking;
    }
    startClock({{"clockings", clockings}});
    forgetEarlierDownloads();
    EXPECT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(exported().size(), 1);
    EXPECT_FALSE(exported().join('\n').contains('?'));
    const QString rejected = QString::fromLatin1(rejectedBytes());
    EXPECT_EQ(rejected.count("a character the export's code page cannot carry"), 2);
    EXPECT_TRUE(rejected.contains(",[U+20AC][U+4E2D],")) << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(",[U+20AC][U+6587],")) << rejected.toStdString();
    EXPECT_EQ(clockingsLeft(), 0);
}

// A time with a zone mark goes to payroll as the clock wrote it, without converting it; a
// "DateTime" with text before the T that is no date goes to the reject file with its reason,
// and the clock is emptied.
TEST_F(R7PayrollFileTest, AZoneMarkIsDroppedAndTextBeforeTheTIsKeptAside) {
    QJsonArray clockings = numberedClockings(4);
    const char* const dateTimes[] = {"2024-03-05T08:00:00Z", "2024-03-05,x T08:00:00",
                                     "2024-03-05\"T08:00:00", "2024-03-05T17:30:00.123+10:00"};
    for (int n = 0; n < 4; ++n) {
        QJsonObject clocking = clockings[n].toObject();
        clocking["DateTime"] = dateTimes[n];
        clockings[n] = clocking;
    }
    startClock({{"clockings", clockings}});
    forgetEarlierDownloads();
    EXPECT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(exported(), QStringList({"0001.0002,I,1234,05/03/2024,08:00:00,,,,,,",
                                       "0001.0002,I,1234,05/03/2024,17:30:00,,,,,,"}));
    const QStringList rejected =
        QString::fromLatin1(rejectedBytes()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rejected.size(), 2);
    EXPECT_TRUE(rejected[0].endsWith("comma or line break inside a value - "
                                     "0001.0002,I,1234,2024-03-05[1A]x ,08:00:00,,,,,,"))
        << rejected[0].toStdString();
    EXPECT_TRUE(rejected[1].endsWith("quote or control character - "
                                     "0001.0002,I,1234,2024-03-05\",08:00:00,,,,,,"))
        << rejected[1].toStdString();
    EXPECT_EQ(clockingsLeft(), 0);
}

TEST_F(R7PayrollFileTest, AFailedSaveKeepsThatPageOnTheClockAndEndsTheDownload) {
    startClock({{"clockings", numberedClockings(120)}});
    // The export folder goes once the first page is shown saved.
    QObject::connect(&app.messageLog, &base::MessageLog::changed, [this](const QString& log) {
        if (log.contains("Received Block 1"))
            app.settings.ClockImportExportDir[0] = folder.filePath("gone");
    });
    EXPECT_FALSE(download(true));
    // The result names the folder it could not write and the system's reason.
    EXPECT_TRUE(resultText.startsWith("Failed to save clockings to file! ") &&
                resultText.contains(folder.filePath("gone")))
        << resultText.toStdString();
    EXPECT_EQ(requests("GET"), 2) << "no third page";
    EXPECT_EQ(requests("DELETE"), 1);
    EXPECT_EQ(exported().size(), 50);
    EXPECT_EQ(clockingsLeft(), 70);
}

} // namespace
} // namespace kl::test
