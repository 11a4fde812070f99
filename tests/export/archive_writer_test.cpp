/*
 * Checks the archive copies the writer keeps of each download, one folder per export slot:
 * Archive/Primary for slot 0 and Archive/AlternateN for slot N. Each test sets up slots through
 * the fixture and feeds text to archiveText or saveText. It then reads the results back through
 * the two helpers below and the fixture's log. File names and layouts follow each slot's format.
 * The tests cover zero-length runs, lines a layout refuses and their reject files, numbered names
 * for files in use, and lockout taking back what earlier slots wrote.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "export_fixture.h"
#include "support/held_file.h"

using kl::test::HeldFile;

namespace {

class ArchiveWriterTest : public kl::test::ExportFixture {
protected:
    QByteArray archived(const QString& relative) const {
        return folder.readFile(QStringLiteral("Archive/") + relative);
    }
    // Sorted, so comparisons do not depend on the order the directory lists its entries; a folder
    // that does not exist gives an empty list.
    QStringList archiveFiles(const QString& slotFolder) const {
        QStringList files =
            QDir(folder.filePath(QStringLiteral("Archive/") + slotFolder)).entryList(QDir::Files);
        files.sort();
        return files;
    }
};

TEST_F(ArchiveWriterTest, EmptyTextWithZeroLengthOffCreatesNothing) {
    // With zero-length exports off, empty text succeeds without even creating the Archive folder.
    app.settings.CreateZeoLengthExportsEnabled = false;
    useSlot(0, "KRONOS");
    EXPECT_TRUE(archiveText(""));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Archive")));
}

TEST_F(ArchiveWriterTest, ZeroLengthCreatesFirstLinesAndEmptyFilesAndKeepsExistingOnes) {
    useSlot(0, "KRONOS");
    useSlot(1, "RITEQ");
    useSlot(2, "Payroll Metrics");
    useSlot(3, "AMANO");
    useSlot(4, "TXT");
    // An archive file already present for the day is left as found rather than emptied.
    folder.writeFile("Archive/Alternate4/Transactions_20240131.txt", "kept\r\n");
    EXPECT_TRUE(archiveText(""));
    // Each format with a first line writes it into an otherwise empty file; AMANO, which has none,
    // still gets a zero-byte file.
    EXPECT_EQ(archived("Primary/Punches_20240131.txt"),
              "Employee ID,Scan Date,Scan Time,Cost Centre\r\n");
    // The RITEQ name carries the time to the minute, 202401310830 here, where most other names
    // carry only the date.
    EXPECT_EQ(archived("Alternate1/Riteq202401310830.txt"), "TTIF=1.1\r\n");
    EXPECT_EQ(archived("Alternate2/PayrollMetrics_20240131.csv"), "Employee Number,Clock Time\r\n");
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("Archive/Alternate3/amano_20240131.dat")));
    EXPECT_EQ(archived("Alternate3/amano_20240131.dat"), "");
    EXPECT_EQ(archived("Alternate4/Transactions_20240131.txt"), "kept\r\n");
    EXPECT_TRUE(logged("Riteq export"));
    EXPECT_TRUE(logged("Payroll Metrics export"));
}

TEST_F(ArchiveWriterTest, NothingConfiguredHoldsNoCopyAndFails) {
    // With no slot given a format the archive fails, though it leaves an empty Archive folder
    // behind.
    EXPECT_FALSE(archiveText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,"));
    EXPECT_TRUE(QFileInfo(folder.filePath("Archive")).isDir());
    EXPECT_TRUE(QDir(folder.filePath("Archive")).isEmpty());
}

TEST_F(ArchiveWriterTest, EachSlotArchivesUnderItsOwnFolderAndLogsTheTarget) {
    useSlot(1, "csv");
    useSlot(3, "KRONOS");
    // The csv slot copies the line as it came. The KRONOS slot writes the employee, the day
    // without its leading zero, the time to the minute and the seventh field J7, leaving out the
    // sixth field CC.
    EXPECT_TRUE(archiveText("0001.0001,I,40721,05/01/2024,08:30:00,CC,J7,,,,\r\n"));
    EXPECT_EQ(archived("Alternate1/Transactions_20240131.csv"),
              "0001.0001,I,40721,05/01/2024,08:30:00,CC,J7,,,,\r\n");
    EXPECT_EQ(archived("Alternate3/Punches_20240131.txt"),
              "Employee ID,Scan Date,Scan Time,Cost Centre\r\n40721,5/01/2024,08:30,J7\r\n");
    // One strTarget entry per slot, in slot order, each naming the full path written.
    EXPECT_EQ(logTexts(),
              QStringList(
                  {"strTarget: " + folder.filePath("Archive/Alternate1/Transactions_20240131.csv"),
                   "strTarget: " + folder.filePath("Archive/Alternate3/Punches_20240131.txt")}));
}

TEST_F(ArchiveWriterTest, ArchiveNamesAndLayoutsByFormat) {
    const struct {
        const char* format;
        const char* name;
        QByteArray content;
    } cases[] = {
        {"TXT", "Transactions_20240131.txt",
         "0001.0001,I,40721,15/03/2009,08:30:00,,1,,,,,notes\r\n"},
        {"Ascender", "Transactions_20240131.csv",
         "0001.0001,I,40721,15/03/2009,08:30:00,,1,,,,,notes\r\n"},
        {"SHIFTHARBOR", "Transactions_20240131.csv",
         "0001.0001,I,40721,15/03/2009,08:30:00,,1,,,,,notes\r\n"},
        {"MIZZISOFT", "m2401310830_20240131.dat",
         "0001.0001,I,40721,15/03/2009,08:30:00,,1,,,,,notes\r\n"},
        {"PayGlobal", "Transactions_20240131.txt",
         "0001.0001,I,40721,15/03/2009,08:30:00,,1,,,,,notes\r\n"},
        {"ADP", "Transactions_20240131.txt",
         "0001.0001,I,40721,15/03/2009,08:30:00,,1,,,,,notes\r\n"},
        {"Payroll Metrics", "PayrollMetrics_20240131.csv",
         "Employee Number,Clock Time\r\n40721,2009-03-15 08:30:00\r\n"},
        {"AMANO", "amano_20240131.dat",
         QByteArray("\x02"
                    "11200903150830") +
             QByteArray(10, ' ') + "0721" + QByteArray(36, ' ') + "\x17\r\r\n"},
        {"Drake v1", "TRANS.MNT", "i,0830,15/03/2009,40721,001,,0,1,,,,,,0,,,,\r\n"},
        {"RITEQ", "Riteq202401310830.txt", "TTIF=1.1\r\n1,40721,SW,20090315083000,,,,\r\n"},
        // The by-name layout writes a line of twelve fields up to the eleventh.
        {"TXT (By Name)", "TransactionsByName.txt",
         "Front Door,I,40721,15/03/2009,08:30:00,,1,,,,\r\n"},
    };
    // The slot moves on with each case and wraps at ExportSlotCount, so the formats are spread
    // over the slot folders.
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Setting every slot to "-" before choosing one leaves this case's format as the only one
        // archiving.
        for (int other = 0; other < kl::model::ExportSlotCount; ++other)
            app.settings.TransFileFormat[other] = "-";
        useSlot(slot, c.format);
        const QString slotFolder = slot == 0 ? "Primary" : QStringLiteral("Alternate%1").arg(slot);
        // The input date 15/03/1999 comes out as 2009 in the expected contents, the shift of old
        // dates the next test traces.
        EXPECT_TRUE(archiveText("0001.0001,I,40721,15/03/1999,08:30:00,,1,,,,,notes\r\n"));
        EXPECT_EQ(archiveFiles(slotFolder), QStringList(c.name));
        EXPECT_EQ(archived(slotFolder + "/" + c.name), c.content);
        // The folder is removed so that a slot met again after wrapping starts empty and holds
        // only its own case's file.
        QDir(folder.filePath("Archive/" + slotFolder)).removeRecursively();
        slot = (slot + 1) % kl::model::ExportSlotCount;
    }
}

TEST_F(ArchiveWriterTest, PlainLayoutKeepsLinesTheExportDropsAndMovesOldDates) {
    useSlot(0, "TXT");
    // The plain layout keeps a line with no employee number. It moves 29/02/2004 ten years on to
    // 28/02/2014, since 2014 has no 29 February, while 01/01/2005 stays as it was.
    EXPECT_TRUE(archiveText("0001.0002,I,,29/02/2004,08:30:00\r\n"
                            "0001.0002,I,1,01/01/2005,08:30:00\r\n"));
    EXPECT_EQ(archived("Primary/Transactions_20240131.txt"),
              "0001.0002,I,,28/02/2014,08:30:00\r\n0001.0002,I,1,01/01/2005,08:30:00\r\n");
}

TEST_F(ArchiveWriterTest, ByNameUsesTheAddressThenNotSet) {
    useSlot(0, "TXT (By Name)");
    // Without a clock name the by-name layout writes the clock's IP address in the first field,
    // and with that cleared too, [NOT SET]. Both runs add to the one fixed-name file.
    app.ClockTable[0].ClockName.clear();
    EXPECT_TRUE(archiveText("0001.0002,O,77,31/01/2024,17:02:10,,,,,,"));
    app.ClockTable[0].IPAddress.clear();
    EXPECT_TRUE(archiveText("0001.0002,O,77,31/01/2024,17:02:10,,,,,,"));
    EXPECT_EQ(archived("Primary/TransactionsByName.txt"),
              "192.168.1.250,O,77,31/01/2024,17:02:10,,,,,,\r\n"
              "[NOT SET],O,77,31/01/2024,17:02:10,,,,,,\r\n");
}

TEST_F(ArchiveWriterTest, ABadLineIsSkippedAndLoggedAndLaterSlotsStillArchive) {
    useSlot(0, "TXT");
    useSlot(1, "Drake v1");
    // 31 February is no date. Each slot skips that line, logs it and keeps it in its own reject
    // file, and both slots still write the valid line.
    EXPECT_TRUE(archiveText("0001.0002,I,1,31/02/2024,08:30:00,,\r\n"
                            "0001.0002,I,2,05/03/2024,08:30:00,,\r\n"));
    EXPECT_EQ(archived("Primary/Transactions_20240131.txt"),
              "0001.0002,I,2,05/03/2024,08:30:00,,\r\n");
    EXPECT_EQ(archived("Alternate1/TRANS.MNT"), "i,0830,05/03/2024,2,002,,0,,,,,,,0,,,,\r\n");
    // count matches whole log entries, so this finds two entries of exactly this text, one per
    // slot.
    EXPECT_EQ(logTexts().count("Pruning bad transaction - 0001.0002,I,1,31/02/2024,08:30:00,,"), 2);
    for (const char* slotFolder : {"Primary", "Alternate1"})
        EXPECT_TRUE(archived(QString(slotFolder) + "/Rejected_Transactions.txt")
                        .endsWith(" - no valid date - "
                                  "0001.0002,I,1,31/02/2024,08:30:00,,\r\n"))
            << slotFolder;
}

// A quote in the notes does no harm to an export that never writes them, so the export takes
// the clocking; the plain archive writes every field and refuses it, and keeps it whole with
// the reason in the reject file of its folder, so the archive accounts for every clocking.
TEST_F(ArchiveWriterTest, AClockingThePlainArchiveRefusesIsKeptInItsRejectFile) {
    const QByteArray quoted = "0001.0002,I,40721,05/03/2024,08:30:00,,,,,,,say \"hi\"";
    const QByteArray plain = "0001.0002,O,40721,05/03/2024,17:00:00,,,,,,,";
    for (const char* format : {"PayGlobal", "ADP", "TXT"}) {
        SCOPED_TRACE(format);
        // Both folders are emptied on each pass so the expected archive and reject files hold only
        // this pass's lines.
        QDir(folder.filePath("Archive")).removeRecursively();
        QDir(dataFolder()).removeRecursively();
        QDir().mkpath(dataFolder());
        useSlot(0, format);
        app.settings.NotesEnabled[0] = false;
        const kl::exporting::ClockingSaveResult saved = saveText(quoted + "\r\n" + plain + "\r\n");
        ASSERT_TRUE(saved.exported);
        EXPECT_TRUE(saved.archived);
        // rejected counts only what the export refused; the archive's refusal shows in its reject
        // file alone.
        EXPECT_EQ(saved.rejected, 0) << "the export took both";
        EXPECT_EQ(archived("Primary/Transactions_20240131.txt"), plain + "\r\n");
        // The reject line starts with the fixture clock's time and names the archive file the
        // clocking was held back from.
        EXPECT_EQ(archived("Primary/Rejected_Transactions.txt"),
                  "31/01/2024 08:30:05 - archive copy only, not a payroll file: " +
                      folder.filePath("Archive/Primary/Transactions_20240131.txt").toLatin1() +
                      " - quote or control character - " + quoted + "\r\n");
    }
}

TEST_F(ArchiveWriterTest, NumberedAlternatesAddUpWhileFilesAreInUse) {
    useSlot(0, "CSV");
    useSlot(1, "Drake v1");
    folder.writeFile("Archive/Primary/Transactions_20240131.csv", "held\r\n");
    folder.writeFile("Archive/Primary/Transactions_202401311.csv", "held\r\n");
    folder.writeFile("Archive/Alternate1/TRANS.MNT", "held\r\n");
    // These HeldFile objects keep the three files in use for the whole test.
    const HeldFile first(folder.filePath("Archive/Primary/Transactions_20240131.csv"));
    const HeldFile second(folder.filePath("Archive/Primary/Transactions_202401311.csv"));
    const HeldFile drake(folder.filePath("Archive/Alternate1/TRANS.MNT"));
    EXPECT_TRUE(archiveText("0001.0002,I,2,05/03/2024,08:30:00,,"));
    // With Transactions_20240131.csv and Transactions_202401311.csv both in use, the copy goes to
    // Transactions_2024013112.csv; TRANS.MNT in use gives TRANS1.MNT.
    EXPECT_EQ(archived("Primary/Transactions_2024013112.csv"),
              "0001.0002,I,2,05/03/2024,08:30:00,,\r\n");
    EXPECT_EQ(archived("Alternate1/TRANS1.MNT"), "i,0830,05/03/2024,2,002,,0,,,,,,,0,,,,\r\n");
}

TEST_F(ArchiveWriterTest, LockoutStopsBeforeTheLaterSlotsAndTakesBackTheEarlierOnes) {
    app.settings.LockoutEnabled = true;
    useSlot(0, "TXT");
    useSlot(1, "CSV");
    useSlot(2, "KRONOS");
    folder.writeFile("Archive/Alternate1/Transactions_20240131.csv", "held\r\n");
    const HeldFile held(folder.filePath("Archive/Alternate1/Transactions_20240131.csv"));
    // Slot 1's file is in use, so slot 0's copy is taken back and slot 1 keeps only the held file.
    // Slot 2 is never reached, so its folder is never made.
    EXPECT_FALSE(archiveText("0001.0002,I,2,05/03/2024,08:30:00,,,,,,"));
    EXPECT_EQ(archiveFiles("Primary"), QStringList());
    EXPECT_EQ(archiveFiles("Alternate1"), QStringList({"Transactions_20240131.csv"}));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Archive/Alternate2")));
    EXPECT_TRUE(logged("*** Transaction file already in use, lockout activated ***"));
}

TEST_F(ArchiveWriterTest, RiteqV2LogsAndSkipsCardsItCannotWrite) {
    useSlot(0, "RITEQ v2");
    // Only 1234 is a listed employee; the mapping turns it into P77 and SYD, which the RITEQ v2
    // line writes in place of the card number.
    writeEmployees({"1234"});
    folder.writeFile("data/employee_mapping.txt", "1234,P77,SYD\r\n");
    // 123456 is refused for its six digits, over the five allowed. 777 has no employee or mapping
    // entry and is skipped with no reason logged.
    EXPECT_TRUE(archiveText("0001.0002,I,123456,05/03/2024,08:30:00,,1,,,,\r\n"
                            "0001.0002,I,777,05/03/2024,08:30:00,,1,,,,\r\n"
                            "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"));
    EXPECT_EQ(archived("Primary/Riteq202401310830.txt"),
              "TTIF=1.1\r\nSYD,P77,SW,20240305083000,,,,\r\n");
    // mid(1) drops the first log entry, which this test does not check.
    EXPECT_EQ(logTexts().mid(1),
              QStringList({"RITEQ v2 export",
                           "Problem with User ID 123456 too long (Max 5 digits required)",
                           "Problem record skipped 0001.0002,I,123456,05/03/2024,08:30:00,,1,,,,",
                           "Problem record skipped 0001.0002,I,777,05/03/2024,08:30:00,,1,,,,"}));
}

TEST_F(ArchiveWriterTest, KronosDropsLinesItsChecksRefuse) {
    useSlot(0, "KRONOS");
    // The first line has nine fields and the second a time of only two parts. KRONOS refuses both,
    // leaving just its first line in the file.
    EXPECT_TRUE(archiveText("0001.0002,I,1,05/03/2024,08:30:00,,,,\r\n"
                            "0001.0002,I,1,05/03/2024,08:30,,,,,,\r\n"));
    EXPECT_EQ(archived("Primary/Punches_20240131.txt"),
              "Employee ID,Scan Date,Scan Time,Cost Centre\r\n");
    EXPECT_EQ(logTexts().count("Pruning bad transaction"), 2);
}

} // namespace

// A plain file where the slot's archive folder belongs: the failure names the folder and the
// system's reason, and no numbered file in it is tried or named.
TEST_F(ArchiveWriterTest, AFileInPlaceOfTheFolderIsSaidOnceWithItsReason) {
    useSlot(0, "TXT");
    // A plain file sits at Archive/Primary, so the slot's folder cannot be made there.
    folder.writeFile("Archive/Primary", "a file\r\n");
    EXPECT_FALSE(archiveText("0001.0002,I,2,05/03/2024,08:30:00,,\r\n"));
    EXPECT_TRUE(logged(folder.filePath("Archive/Primary"))) << logTexts().join('\n').toStdString();
    EXPECT_FALSE(logged("numbered alternate")) << logTexts().join('\n').toStdString();
    EXPECT_FALSE(logged("in use")) << logTexts().join('\n').toStdString();
}
