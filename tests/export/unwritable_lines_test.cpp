// A clocking no payroll file can hold (no such date or time, too few fields) is kept aside the
// same way by every destination: the clockings beside it are saved as they would be without it,
// and it goes whole, with its reason, to the reject file. No line stops a save.
#include <gtest/gtest.h>

#include <QFile>

#include "export_fixture.h"

namespace {

// A destination: an export slot's format, or the integration queue when `queueMode` is set.
struct Destination {
    const char* format;
    const char* file;
    const char* queueMode = nullptr;
};

const Destination Destinations[] = {
    {"TXT", "Transactions.txt"},
    {"CSV", "Transactions.csv"},
    {"SHIFTHARBOR", "Transactions.csv"},
    {"Ascender", "Transactions.csv"},
    {"MIZZISOFT", "m2401310830.dat"},
    {"TXT (By Name)", "TransactionsByName.txt"},
    {"PayGlobal", "MasterClockFile.txt"},
    {"Payroll Metrics", "PayrollMetrics.csv"},
    {"KRONOS", "Punches.txt"},
    {"AMANO", "amano.dat"},
    {"Drake v1", "TRANS.MNT"},
    {"ADP", "S1_20240131083005_C9.SAP"},
    {"RITEQ", "Riteq202401310830.txt"},
    {"RITEQ v2", "Riteq202401310830.txt"},
    {"queue", "DB_Transactions.txt", "PeopleSoft"},
};

// A clocking every destination writes, card 1111, in and out.
const QByteArray GoodIn = "0001.0002,I,1111,05/03/2024,08:30:00,,1,,,,";
const QByteArray GoodOut = "0001.0002,O,1111,05/03/2024,17:45:00,,1,,,,";

const char* const NoValidDate = "no valid date";
const char* const TooFewFields = "too few fields";
const char* const NoTimeOfDay = "no such time of day";
const char* const NoThreePartTime = "time is not hours, minutes and seconds";

// One kind of clocking no payroll file can hold, with the reason it is kept aside for.
struct BadLine {
    const char* name;
    QByteArray line;
    const char* reason;
    // The destinations where the line is bad; empty for all.
    QList<QByteArray> onlyIn = {};
    // The reason of the formats that read the time for what it means, where it differs.
    const char* readerReason = nullptr;
};

// The formats that read the time for what it means rather than by its shape.
bool readsTheTime(const char* format) {
    static const QList<QByteArray> readers{"PayGlobal", "Payroll Metrics", "AMANO",   "Drake v1",
                                           "ADP",       "RITEQ",           "RITEQ v2"};
    return readers.contains(format);
}

const BadLine BadLines[] = {
    {"NotALeapYear", "0001.0002,I,9999,29/02/2023,08:30:00,,1,,,,", NoValidDate},
    {"ThirtyFirstOfApril", "0001.0002,I,9999,31/04/2024,08:30:00,,1,,,,", NoValidDate},
    {"ThirteenthMonth", "0001.0002,I,9999,28/13/2024,08:30:00,,1,,,,", NoValidDate},
    {"DayZero", "0001.0002,I,9999,00/03/2024,08:30:00,,1,,,,", NoValidDate},
    {"EmptyDate", "0001.0002,I,9999,,08:30:00,,1,,,,", NoValidDate},
    {"FourFields", "0001.0002,I,9999,05/03/2024", TooFewFields},
    {"SixFields",
     "0001.0002,I,9999,05/03/2024,08:30:00,",
     TooFewFields,
     // The other formats read no seventh field: for them this is a clocking like any other.
     {"TXT", "CSV", "SHIFTHARBOR", "MIZZISOFT", "TXT (By Name)", "KRONOS", "Drake v1", "RITEQ",
      "RITEQ v2", "queue"}},
    {"TwentyFiveOClock", "0001.0002,I,9999,05/03/2024,25:00:00,,1,,,,", NoTimeOfDay},
    {"MinuteSixty", "0001.0002,I,9999,05/03/2024,08:60:00,,1,,,,", NoTimeOfDay},
    {"EmptyTime", "0001.0002,I,9999,05/03/2024,,,1,,,,", NoThreePartTime, {}, "no time"},
};

class UnwritableLineTest : public kl::test::ExportFixture {
protected:
    // Only `destination` configured, every file of an earlier case gone.
    void use(const Destination& destination) {
        QDir(dataFolder()).removeRecursively();
        QDir().mkpath(dataFolder());
        QDir(folder.filePath("Archive")).removeRecursively();
        QFile::remove(folder.filePath("DB_Transactions.txt"));
        app.ExtDbSettings = {};
        app.settings.TransFileFormat[0] = "-";
        if (destination.queueMode) {
            useQueue(destination.queueMode);
            return;
        }
        useSlot(0, destination.format);
        app.settings.ServerID[0] = "S1";
        app.settings.ClientID[0] = "C9";
        writeEmployees({"1111", "9999"});
        folder.writeFile("data/employee_mapping.txt", "1111,P11,SYD\r\n9999,P99,SYD\r\n");
    }
    QString payrollPath(const Destination& destination) const {
        return destination.queueMode ? folder.filePath(destination.file)
                                     : dataPath(destination.file);
    }
    QByteArray payrollFile(const Destination& destination) const {
        return destination.queueMode ? folder.readFile(destination.file)
                                     : dataFile(destination.file);
    }
};

TEST_F(UnwritableLineTest, EveryDestinationKeepsTheLineAsideAndSavesTheOthers) {
    for (const Destination& destination : Destinations) {
        // What the destination makes of the good clockings alone.
        use(destination);
        ASSERT_TRUE(saveText(GoodIn + "\r\n" + GoodOut + "\r\n").exported) << destination.format;
        const QByteArray goodAlone = payrollFile(destination);
        ASSERT_FALSE(goodAlone.isEmpty()) << destination.format;

        for (const BadLine& bad : BadLines) {
            if (!bad.onlyIn.isEmpty() && !bad.onlyIn.contains(destination.format))
                continue;
            SCOPED_TRACE(std::string(destination.format) + " " + bad.name);
            use(destination);
            const kl::exporting::ClockingSaveResult saved =
                saveText(GoodIn + "\r\n" + bad.line + "\r\n" + GoodOut + "\r\n");
            if (!saved.exported) {
                ADD_FAILURE() << "not saved: " << saved.failure.toStdString();
                continue;
            }
            EXPECT_EQ(saved.saved, 2);
            EXPECT_EQ(saved.rejected, 1);
            EXPECT_EQ(payrollFile(destination), goodAlone);
            const char* reason = bad.readerReason && readsTheTime(destination.format)
                                     ? bad.readerReason
                                     : bad.reason;
            EXPECT_EQ(dataFile("Rejected_Transactions.txt"),
                      "31/01/2024 08:30:05 - " + payrollPath(destination).toLatin1() + " - " +
                          reason + " - " + bad.line + "\r\n");
        }
    }
}

// A line kept aside is kept in every file that cannot hold it, and the files after it are
// still written: one clocking never costs the others their payroll.
TEST_F(UnwritableLineTest, EveryFileAfterTheLineIsWrittenToo) {
    const QString second = folder.filePath("second");
    const QString third = folder.filePath("third");
    QDir().mkpath(second);
    QDir().mkpath(third);
    useSlot(0, "TXT");
    useSlot(1, "PayGlobal", second);
    useSlot(2, "CSV", third);
    const QByteArray good = "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,";
    const QByteArray shortLine = "0001.0002,I,1234";
    EXPECT_TRUE(exportText(good + "\r\n" + shortLine + "\r\n"));
    EXPECT_EQ(dataFile("Transactions.txt"), good + "\r\n");
    EXPECT_EQ(folder.readFile("second/MasterClockFile.txt"),
              "0001.0002   00000001234 2024-03-05T08:30:00\r\n");
    EXPECT_EQ(folder.readFile("third/Transactions.csv"), good + "\r\n");
    EXPECT_EQ(dataFile("Rejected_Transactions.txt").count(" - too few fields - " + shortLine), 3);
}

} // namespace
