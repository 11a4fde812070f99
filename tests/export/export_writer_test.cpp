/*
 * Tests of the export writer, built on the fixture. Each test sets up slots (a format and a
 * folder), the integration queue, lockout or the clock table. It then calls exportText,
 * archiveText, saveText or the writers directly, and compares the bytes of the files under the
 * temporary program folder and the audit log lines. The clock is pinned, so time-stamped names
 * such as m2401310830.dat and the reject stamp "31/01/2024 08:30:05" are fixed. Failure tests
 * check that nothing written earlier in the same call remains, and saveText tests also check that
 * SaveInProgress.journal is gone afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "export/clocking_save.h"
#include "export_fixture.h"
#include "support/held_file.h"

using kl::test::HeldFile;
using kl::test::TwoClockings;

namespace {

// A clocking dated 2004 with a twelfth field holding a note; the TXT test expects the year written
// as 2014 and the note left out.
const QByteArray LateBus = "0001.0002,I,1234,05/03/2004,08:30:00,,,,,,,late bus\r\n";

// Adds helpers for slots whose folder is a separate slot<N> folder rather than the data folder.
class ExportWriterTest : public kl::test::ExportFixture {
protected:
    // Creates slot<N> under the program folder when needed and returns its path, so the result can
    // go straight into useSlot; calling it again for the same slot returns the same path.
    QString slotFolder(int slot) const {
        const QString path = folder.filePath(QStringLiteral("slot%1").arg(slot));
        QDir().mkpath(path);
        return path;
    }
    // Reads a file from slot<N>, relative to the program folder; the folder must already exist
    // through slotFolder.
    QByteArray slotFile(int slot, const QString& name) const {
        return folder.readFile(QStringLiteral("slot%1/%2").arg(slot).arg(name));
    }
};

// TXT writes only the first eleven fields, so the trailing "late bus" is dropped; the test also
// expects 2004 to come out as 2014.
TEST_F(ExportWriterTest, TxtSlotWritesThePartsLineWithNotesOff) {
    useSlot(0, "TXT");
    EXPECT_TRUE(exportText(LateBus));
    EXPECT_EQ(dataFile("Transactions.txt"), "0001.0002,I,1234,05/03/2014,08:30:00,,,,,,\r\n");
}

// Field 1 ("0001.0002") is replaced by the name of the fixture's one clock.
TEST_F(ExportWriterTest, ByNameSlotPutsTheClocksNameInFront) {
    useSlot(0, "TXT (By Name)");
    EXPECT_TRUE(exportText("0001.0002,O,77,31/01/2024,17:02:10,,,,,,\r\n"));
    EXPECT_EQ(dataFile("TransactionsByName.txt"), "Front Door,O,77,31/01/2024,17:02:10,,,,,,\r\n");
}

// Both calls append to one file. The first falls back to the IP address once the name is cleared,
// and the second falls back to the literal [NOT SET] once the address is cleared as well. The
// input has no line ending, yet each written line ends in \r\n.
TEST_F(ExportWriterTest, ByNameFallsBackToTheAddressThenToNotSet) {
    useSlot(0, "TXT (By Name)");
    app.ClockTable[0].ClockName.clear();
    EXPECT_TRUE(exportText("0001.0002,O,77,31/01/2024,17:02:10,,,,,,"));
    app.ClockTable[0].IPAddress.clear();
    EXPECT_TRUE(exportText("0001.0002,O,77,31/01/2024,17:02:10,,,,,,"));
    EXPECT_EQ(dataFile("TransactionsByName.txt"), "192.168.1.250,O,77,31/01/2024,17:02:10,,,,,,\r\n"
                                                  "[NOT SET],O,77,31/01/2024,17:02:10,,,,,,\r\n");
}

// For each format, the file name and the whole content expected for one clocking. The time-stamped
// names come from the pinned 31 January 2024 08:30. "csv" in lower case still gives
// Transactions.csv, and an unknown format name gives Transactions.txt.
TEST_F(ExportWriterTest, EveryFormatNamesAndBeginsItsFile) {
    const struct {
        const char* format;
        const char* name;
        QByteArray content;
    } cases[] = {
        {"TXT", "Transactions.txt", "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"},
        {"csv", "Transactions.csv", "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"},
        {"MIZZISOFT", "m2401310830.dat", "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"},
        {"SHIFTHARBOR", "Transactions.csv", "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"},
        {"Ascender", "Transactions.csv", "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"},
        {"PayGlobal", "MasterClockFile.txt", "0001.0002   00000001234 2024-03-05T08:30:00\r\n"},
        {"Payroll Metrics", "PayrollMetrics.csv",
         "Employee Number,Clock Time\r\n1234,2024-03-05 08:30:00\r\n"},
        {"KRONOS", "Punches.txt",
         "Employee ID,Scan Date,Scan Time,Cost Centre\r\n1234,5/03/2024,8:30,\r\n"},
        {"AMANO", "amano.dat",
         QByteArray("\x02"
                    "21202403050830") +
             QByteArray(10, ' ') + "1234" + QByteArray(36, ' ') + "\x17\r\r\n"},
        {"Drake v1", "TRANS.MNT", "i,0830,05/03/2024,1234,002,,0,1,,,,,,0,,,,\r\n"},
        {"RITEQ", "Riteq202401310830.txt", "TTIF=1.1\r\n1,1234,SW,20240305083000,,,,\r\n"},
        {"Something else", "Transactions.txt", "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"},
    };
    // Each case writes into its own folder named after the format, so a listing holds only that
    // case's output and never a file left by an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString slot = folder.filePath(c.format);
        QDir().mkpath(slot);
        useSlot(0, c.format, slot);
        EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,\r\n"));
        // Comparing with a one-name list also proves that no other file, such as a reject file,
        // appears for a clean line.
        EXPECT_EQ(QDir(slot).entryList(QDir::Files), QStringList(c.name));
        EXPECT_EQ(folder.readFile(QStringLiteral("%1/%2").arg(c.format, c.name)), c.content);
    }
}

// One ClockingText, parsed once, is handed to both writers; the archive copy lands in
// Archive/Primary under a name dated by the pinned clock.
TEST_F(ExportWriterTest, OneParsedTextServesBothWriters) {
    useSlot(0, "CSV");
    const kl::exporting::ClockingText clockings(QString::fromLatin1(TwoClockings));
    EXPECT_TRUE(kl::exporting::blnWritePacketToEmpRecsFile(app, clockings));
    EXPECT_TRUE(kl::exporting::blnWritePacketToArchiveFile(app, clockings));
    EXPECT_EQ(dataFile("Transactions.csv"), TwoClockings);
    EXPECT_EQ(folder.readFile("Archive/Primary/Transactions_20240131.csv"), TwoClockings);
}

// KRONOS starts a new file with its header line, but an existing file only gets lines appended.
// The date 05/03/2024 is written as 5/03/2024 and the time 08:30:00 as 8:30.
TEST_F(ExportWriterTest, ExistingFilesAreAppendedToWithoutASecondFirstLine) {
    useSlot(0, "KRONOS");
    folder.writeFile("data/Punches.txt", "Employee ID,Scan Date,Scan Time,Cost Centre\r\nold\r\n");
    EXPECT_TRUE(exportText(TwoClockings));
    EXPECT_EQ(dataFile("Punches.txt"), "Employee ID,Scan Date,Scan Time,Cost Centre\r\nold\r\n"
                                       "1234,5/03/2024,8:30,\r\n1234,5/03/2024,17:45,\r\n");
}

// Slot 3 also falls back to the data folder, so both slots target the same Transactions.txt and
// the line is appended once per slot.
TEST_F(ExportWriterTest, TwoSlotsWithTheSameFormatAndFolderAppendTwice) {
    useSlot(0, "TXT");
    useSlot(3, "TXT");
    EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,"));
    EXPECT_EQ(dataFile("Transactions.txt"), "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\r\n"
                                            "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\r\n");
}

// Slot 1 has a folder but keeps format "-", and slot 2 has a format but no folder; neither is
// written, and the call is expected to report false.
TEST_F(ExportWriterTest, ASlotWithoutFormatOrFolderIsNotWritten) {
    app.settings.ClockImportExportDir[1] = dataFolder();
    app.settings.TransFileFormat[2] = "TXT";
    EXPECT_FALSE(exportText(TwoClockings));
    EXPECT_TRUE(dataFiles().isEmpty());
}

// With zero-length exports off, an empty packet succeeds without creating any file.
TEST_F(ExportWriterTest, EmptyTextWithZeroLengthExportsOffTouchesNothing) {
    app.settings.CreateZeoLengthExportsEnabled = false;
    useSlot(0, "KRONOS");
    EXPECT_TRUE(exportText(""));
    EXPECT_TRUE(dataFiles().isEmpty());
}

// Zero-length exports are on by default in the fixture. An empty packet creates KRONOS's file
// holding just its header, leaves an existing Transactions.txt untouched, and gives ADP a file
// named from ServerID, the pinned time 20240131083005 and ClientID, ending in a trailer line.
TEST_F(ExportWriterTest, ZeroLengthExportCreatesFirstLinesAndLeavesExistingFiles) {
    useSlot(0, "KRONOS");
    useSlot(1, "TXT");
    useSlot(2, "ADP", slotFolder(2));
    folder.writeFile("data/Transactions.txt", "kept\r\n");
    app.settings.ServerID[2] = "S1";
    app.settings.ClientID[2] = "C9";
    EXPECT_TRUE(exportText(""));
    EXPECT_EQ(dataFile("Punches.txt"), "Employee ID,Scan Date,Scan Time,Cost Centre\r\n");
    EXPECT_EQ(dataFile("Transactions.txt"), "kept\r\n");
    EXPECT_TRUE(slotFile(2, "S1_20240131083005_C9.SAP").endsWith("\r\nTRAIL|\"2\r\n"));
}

// Slot 1's folder is never created. Slot 0 is written before slot 1 fails, yet afterwards the data
// folder must be empty and the queue file must keep "earlier": everything from the call is taken
// back, and the error number and the slot are logged.
TEST_F(ExportWriterTest, AMissingSlotFolderFailsAndTakesBackWhatWasWritten) {
    useQueue("PeopleSoft");
    useSlot(0, "TXT");
    useSlot(1, "TXT", folder.filePath("gone"));
    useSlot(2, "CSV");
    folder.writeFile("DB_Transactions.txt", "earlier\r\n");
    EXPECT_FALSE(exportText(TwoClockings));
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_EQ(folder.readFile("DB_Transactions.txt"), "earlier\r\n");
    EXPECT_TRUE(logged("Error 76 in basThisApp:blnWritePacketToEmpRecsFile()"));
    EXPECT_TRUE(logged("The folder of export slot 1 does not exist"));
}

// While Punches.txt is held, the writer uses Punches1.txt; with that held too, it uses
// Punches2.txt. Each alternate is a new file, so it starts with the KRONOS header, and the held
// original stays as it was.
TEST_F(ExportWriterTest, AFileInUseMovesToTheNextNumberedAlternate) {
    useSlot(0, "KRONOS");
    folder.writeFile("data/Punches.txt", "held\r\n");
    const HeldFile held(dataPath("Punches.txt"));
    EXPECT_TRUE(exportText(TwoClockings));
    EXPECT_EQ(dataFile("Punches1.txt"), "Employee ID,Scan Date,Scan Time,Cost Centre\r\n"
                                        "1234,5/03/2024,8:30,\r\n1234,5/03/2024,17:45,\r\n");

    const HeldFile heldToo(dataPath("Punches1.txt"));
    EXPECT_TRUE(exportText(TwoClockings));
    EXPECT_EQ(dataFile("Punches2.txt"), "Employee ID,Scan Date,Scan Time,Cost Centre\r\n"
                                        "1234,5/03/2024,8:30,\r\n1234,5/03/2024,17:45,\r\n");
    EXPECT_EQ(dataFile("Punches.txt"), "held\r\n");
}

// The counter goes just before the extension, so Riteq202401310830.txt becomes
// Riteq2024013108301.txt.
TEST_F(ExportWriterTest, ATimeStampedNameTakesItsNumberBeforeTheDot) {
    useSlot(0, "RITEQ");
    const HeldFile held(dataPath("Riteq202401310830.txt"));
    EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,"));
    EXPECT_EQ(dataFile("Riteq2024013108301.txt"), "TTIF=1.1\r\n1,1234,SW,20240305083000,,,,\r\n");
}

// With lockout on, a held file in slot 1 stops the whole export instead of moving on to an
// alternate. Slot 0's file is removed again, slot 2 is never written, and the lock holder named in
// the log is this process, because HeldFile takes the flock here.
TEST_F(ExportWriterTest, LockoutStopsTheWriterAndTakesBackTheEarlierSlots) {
    app.settings.LockoutEnabled = true;
    useSlot(0, "TXT");
    useSlot(1, "KRONOS", slotFolder(1));
    useSlot(2, "CSV", slotFolder(2));
    folder.writeFile("slot1/Punches.txt", "held\r\n");
    const HeldFile held(folder.filePath("slot1/Punches.txt"));
    EXPECT_FALSE(exportText(TwoClockings));
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_EQ(QDir(slotFolder(1)).entryList(QDir::Files), QStringList({"Punches.txt"}));
    EXPECT_TRUE(QDir(slotFolder(2)).isEmpty());
    // This local list hides the fixture's logged() for the rest of the test.
    const QStringList logged = logTexts();
    ASSERT_EQ(logged.size(), 3) << logged.join('\n').toStdString();
    EXPECT_EQ(logged.first(2),
              QStringList({"*** Transaction file already in use, lockout activated ***",
                           " Transaction file already in use!"}));
    // The file, the lock and its holder named.
    EXPECT_TRUE(logged[2].startsWith("Cannot write " + folder.filePath("slot1/Punches.txt") +
                                     ": another program holds it locked (a flock lock of process " +
                                     QString::number(::getpid())))
        << logged[2].toStdString();
    // The in-use message also reaches the application's message log, not only the audit log.
    EXPECT_TRUE(app.messageLog.text().contains("Transaction file already in use!"));
}

// The base name and counters 1 to 99 are all held, 100 files in all; the writer fails and logs
// without ever creating Transactions100.txt.
TEST_F(ExportWriterTest, NumberedAlternatesAreBoundedAndThenTheWriterFails) {
    useSlot(0, "TXT");
    std::vector<std::unique_ptr<HeldFile>> held;
    held.push_back(std::make_unique<HeldFile>(dataPath("Transactions.txt")));
    for (int counter = 1; counter <= 99; ++counter)
        held.push_back(std::make_unique<HeldFile>(
            dataPath(QStringLiteral("Transactions%1.txt").arg(counter))));
    EXPECT_FALSE(exportText(TwoClockings));
    EXPECT_FALSE(QFileInfo::exists(dataPath("Transactions100.txt")));
    EXPECT_TRUE(logged("Every numbered alternate of"));
}

// 40,000 lines is above 32,767, the largest signed 16-bit value, so a counter of that width would
// wrap before the last line.
TEST_F(ExportWriterTest, MoreLinesThanASixteenBitCounterAllExport) {
    useSlot(0, "TXT");
    QByteArray text;
    for (int i = 0; i < 40'000; ++i)
        text += "0001.0002,I," + QByteArray::number(i) + ",05/03/2024,08:30:00,,,,,,\r\n";
    EXPECT_TRUE(exportText(text));
    EXPECT_EQ(dataFile("Transactions.txt"), text);
}

// PayGlobal writes the year ten later. 29/02/2004 would become 29/02/2014, which does not exist,
// so that line is pruned and logged, while 28/02/2004 goes out as 2014-02-28.
TEST_F(ExportWriterTest, AnImpossibleYearRuleDateIsRefusedAndLogged) {
    useSlot(0, "PayGlobal");
    EXPECT_TRUE(exportText("0001.0002,I,1234,29/02/2004,08:30:00\r\n"
                           "0001.0002,I,1234,28/02/2004,08:30:00\r\n"));
    EXPECT_EQ(dataFile("MasterClockFile.txt"), "0001.0002   00000001234 2014-02-28T08:30:00\r\n");
    EXPECT_EQ(logTexts(),
              QStringList({"Pruning bad transaction - 0001.0002,I,1234,29/02/2004,08:30:00"}));
}

// A quote or control character is refused where its field is written (the card, everywhere;
// the last job field in TXT and the queue) and does no harm where it is not (AMANO).
TEST_F(ExportWriterTest, QuotesOrControlCharactersAreRefusedWhereTheirFieldIsWritten) {
    // The queue, TXT and AMANO all receive the same three lines.
    useQueue("PeopleSoft");
    useSlot(0, "TXT");
    useSlot(1, "AMANO");
    // The first line has a quote inside the card. The second has a bare LF inside its card field,
    // since lines are split only at \r\n. The third has \x01 in the last job field, which AMANO
    // does not write, so only AMANO keeps that line.
    const QByteArray text = "0001.0002,I,12\"34,05/03/2024,08:30:00,,,,,,\r\n"
                            "0001.0002,I,1234\n0001.0002,I,99,05/03/2024,08:30:00,,,,,,\r\n"
                            "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\x01\r\n";
    EXPECT_TRUE(exportText(text));
    EXPECT_EQ(dataFile("Transactions.txt"), "");
    EXPECT_EQ(dataFile("amano.dat"), QByteArray("\x02"
                                                "21202403050830") +
                                         QByteArray(10, ' ') + "1234" + QByteArray(36, ' ') +
                                         "\x17\r\r\n");
    EXPECT_EQ(folder.readFile("DB_Transactions.txt"), "");
    // The line with the embedded LF is logged once for each of the three destinations that refuse
    // it, with the LF shown as [0A].
    EXPECT_EQ(logTexts().count("Pruning bad transaction - 0001.0002,I,1234[0A]0001.0002,I,99,"
                               "05/03/2024,08:30:00,,,,,,"),
              3);
}

// A character the export's code page lacks is never written as "?", which would make two
// cards one: the line is refused where that field is written and kept in the reject file with
// its reason, the characters shown as they came; where the field is not written, the line
// goes out unaltered.
TEST_F(ExportWriterTest, ACharacterOutsideTheCodePageIsRefusedWhereItsFieldIsWritten) {
    // The card characters and the emoji in the notes field lie outside what the export's code page
    // carries; only the card is written by TXT, so only the last line goes out.
    useSlot(0, "TXT");
    const QString text = QStringLiteral("0001.0002,I,\u20AC\u4E2D,05/03/2024,08:30:00,,,,,,\r\n"
                                        "0001.0002,I,\u20AC\u6587,05/03/2024,08:31:00,,,,,,\r\n"
                                        "0001.0002,O,1234,05/03/2024,17:45:00,,,,,,,bus "
                                        "\U0001F68C\r\n");
    // The QString is passed directly rather than through fromLatin1, so characters beyond Latin-1
    // reach the writer intact.
    EXPECT_TRUE(kl::exporting::blnWritePacketToEmpRecsFile(app, text));
    EXPECT_EQ(dataFile("Transactions.txt"), "0001.0002,O,1234,05/03/2024,17:45:00,,,,,,\r\n");
    // Each reject record starts with the pinned stamp, the full target path and the reason; the
    // characters are then shown as [U+XXXX].
    const QByteArray kept = "31/01/2024 08:30:05 - " + dataPath("Transactions.txt").toLatin1() +
                            " - a character the export's code page cannot carry - ";
    EXPECT_EQ(dataFile("Rejected_Transactions.txt"),
              kept + "0001.0002,I,[U+20AC][U+4E2D],05/03/2024,08:30:00,,,,,,\r\n" + kept +
                  "0001.0002,I,[U+20AC][U+6587],05/03/2024,08:31:00,,,,,,\r\n");
}

// Lines the export refuses stay out of the payroll file but are kept whole, with the file, its
// folder and the reason, in the reject file; the plain archive copy refuses them as well.
TEST_F(ExportWriterTest, RefusedLinesAreKeptInTheRejectFileAndTheArchive) {
    // With 250 characters of card, the line as a whole is longer than 250.
    const QByteArray longCard(250, '7');
    const struct {
        const char* format;
        const char* file;
        QByteArray line;
        QByteArray kept;
        const char* reason;
    } cases[] = {
        {"TXT", "Transactions.txt", "0001.0002,I,12\"34,05/03/2024,08:30:00,,,,,,",
         "0001.0002,I,12\"34,05/03/2024,08:30:00,,,,,,", "quote or control character"},
        {"TXT", "Transactions.txt", "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\x01",
         "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,[01]", "quote or control character"},
        {"PayGlobal", "MasterClockFile.txt", "0001.0002,I,1234,29/02/2004,08:30:00",
         "0001.0002,I,1234,29/02/2004,08:30:00", "no such date after adding ten years"},
        {"TXT", "Transactions.txt", "0001.0002,I," + longCard + ",05/03/2024,08:30:00,,,,,,",
         "0001.0002,I," + longCard + ",05/03/2024,08:30:00,,,,,,", "longer than 250 characters"},
    };
    // Each case removes the reject file and the archive first, so the reject file holds exactly
    // one record and the archive starts fresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QFile::remove(dataPath("Rejected_Transactions.txt"));
        QDir(folder.filePath("Archive")).removeRecursively();
        useSlot(0, c.format);
        const kl::exporting::ClockingSaveResult saved =
            saveText("0001.0002,I,99,05/03/2024,08:30:00,,,,,,\r\n" + c.line);
        EXPECT_TRUE(saved.exported);
        EXPECT_TRUE(saved.archived);
        EXPECT_EQ(saved.rejected, 1);
        // A control character is kept in the record as [01], while a quote is kept as it came.
        EXPECT_EQ(dataFile("Rejected_Transactions.txt"), "31/01/2024 08:30:05 - " +
                                                             dataPath(c.file).toLatin1() + " - " +
                                                             c.reason + " - " + c.kept + "\r\n");
        EXPECT_FALSE(dataFile(c.file).contains(",1234,"));
        EXPECT_TRUE(dataFile(c.file).contains("99"));
    }
    // The plain archive copy refuses the \x01 line as well, so 1234 never reaches Archive/Primary.
    useSlot(0, "TXT");
    EXPECT_EQ(saveText("0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\x01").rejected, 1);
    EXPECT_FALSE(folder.readFile("Archive/Primary/Transactions_20240131.txt").contains("1234"));

    // A comma in the clock name would add a field to each By Name line, so both clockings are
    // refused; the file ends with the clocking out.
    useSlot(0, "TXT (By Name)");
    app.ClockTable[0].ClockName = "Front, Door";
    EXPECT_EQ(saveText(TwoClockings).rejected, 2);
    EXPECT_TRUE(dataFile("Rejected_Transactions.txt")
                    .endsWith(dataPath("TransactionsByName.txt").toLatin1() +
                              " - the clock's name or identifier would add "
                              "fields - 0001.0002,O,1234,05/03/2024,17:45:00,,,,,,\r\n"));
}

// A department (job field 1) with a quote does no harm to the formats that never write it:
// the clocking reaches them and their own archive copies. CSV writes it and refuses the line,
// and each CSV slot's reject record names its own folder, though all share one file name.
TEST_F(ExportWriterTest, AQuotedDepartmentIsRefusedOnlyWhereItIsWritten) {
    // Five slots with different layouts receive the same single line.
    useSlot(0, "AMANO");
    useSlot(1, "ADP", slotFolder(1));
    app.settings.ServerID[1] = "S1";
    app.settings.ClientID[1] = "C9";
    useSlot(2, "PayGlobal", slotFolder(2));
    useSlot(3, "CSV", slotFolder(3));
    useSlot(4, "CSV", slotFolder(4));
    // The department, job field 1, holds a quoted "3".
    const QByteArray dock = "0001.0002,I,1234,05/03/2024,08:30:00,Dock \"3\",,,,,";
    const kl::exporting::ClockingSaveResult saved = saveText(dock);
    EXPECT_TRUE(saved.exported);
    EXPECT_TRUE(saved.archived);
    EXPECT_EQ(saved.rejected, 1);
    EXPECT_TRUE(dataFile("amano.dat").contains("1234"));
    // ADP's record carries the card; the department is absent from it.
    EXPECT_TRUE(slotFile(1, "S1_20240131083005_C9.SAP").contains("TEVEN|\"|\"|\"|\"1234|\""));
    EXPECT_EQ(slotFile(2, "MasterClockFile.txt"),
              "0001.0002   00000001234 2024-03-05T08:30:00\r\n");
    // CSV writes the department, refuses the line and leaves its file created but empty.
    EXPECT_EQ(slotFile(3, "Transactions.csv"), "");
    // Each archive copy follows its own layout: AMANO's never writes the department, the
    // plain copy of PayGlobal writes every field.
    EXPECT_EQ(folder.readFile("Archive/Primary/amano_20240131.dat"), dataFile("amano.dat"));
    // Alternate2 is slot 2's archive copy; being plain, it writes every field, so it refuses the
    // line and stays empty.
    EXPECT_EQ(folder.readFile("Archive/Alternate2/Transactions_20240131.txt"), "");
    // One reject record per CSV slot, each naming its own folder's Transactions.csv, all in the
    // data folder's reject file.
    QByteArray records;
    for (int slot : {3, 4})
        records += "31/01/2024 08:30:05 - " +
                   QDir(slotFolder(slot)).filePath("Transactions.csv").toLatin1() +
                   " - quote or control character - " + dock + "\r\n";
    EXPECT_EQ(dataFile("Rejected_Transactions.txt"), records);
}

// Three payroll files of which one refuses every line: the lines count as saved, since two
// files hold them, and the one that refused them is named with its count.
TEST_F(ExportWriterTest, LinesOneFileRefusesAreSavedAndCountedForThatFile) {
    // TXT and CSV take both leap-day lines and PayGlobal refuses them. saved counts lines held by
    // at least one file, so it is 2, and refusedBy names the refusing file with its count of 2.
    useSlot(0, "TXT");
    useSlot(1, "CSV", slotFolder(1));
    useSlot(2, "PayGlobal", slotFolder(2));
    const QByteArray leapDay = "0001.0002,I,1234,29/02/2004,08:30:00,,,,,,\r\n"
                               "0001.0002,O,1234,29/02/2004,17:45:00,,,,,,\r\n";
    const kl::exporting::ClockingSaveResult saved = saveText(leapDay);
    ASSERT_TRUE(saved.exported);
    EXPECT_EQ(saved.saved, 2);
    EXPECT_EQ(saved.rejected, 2);
    EXPECT_EQ(saved.refusedBy, QList<kl::model::DestinationRefusal>(
                                   {{QDir(slotFolder(2)).filePath("MasterClockFile.txt"), 2}}));
    EXPECT_EQ(dataFile("Transactions.txt").count("1234"), 2);
    EXPECT_EQ(slotFile(1, "Transactions.csv").count("1234"), 2);
    EXPECT_EQ(slotFile(2, "MasterClockFile.txt"), "");

    // Refused by every file, a line is saved nowhere and no file is named for it.
    useSlot(0, "PayGlobal");
    useSlot(1, "-");
    // With PayGlobal as the only slot, no file holds the lines: saved is 0 and refusedBy stays
    // empty, although rejected is still 2.
    const kl::exporting::ClockingSaveResult nowhere = saveText(leapDay);
    ASSERT_TRUE(nowhere.exported);
    EXPECT_EQ(nowhere.saved, 0);
    EXPECT_EQ(nowhere.rejected, 2);
    EXPECT_TRUE(nowhere.refusedBy.isEmpty());
}

// Lockout is on and the held file is slot 1's archive copy. Both payroll files keep the export,
// the primary archive copy is taken back, and the journal is removed.
TEST_F(ExportWriterTest, AFailedArchiveKeepsTheExportAndTakesBackItsOwnCopies) {
    app.settings.LockoutEnabled = true;
    useSlot(0, "TXT");
    useSlot(1, "CSV", slotFolder(1));
    folder.writeFile("Archive/Alternate1/Transactions_20240131.csv", "held\r\n");
    const HeldFile held(folder.filePath("Archive/Alternate1/Transactions_20240131.csv"));
    const kl::exporting::ClockingSaveResult saved = saveText(TwoClockings);
    EXPECT_TRUE(saved.exported);
    EXPECT_FALSE(saved.archived);
    EXPECT_EQ(dataFile("Transactions.txt"), TwoClockings);
    EXPECT_EQ(slotFile(1, "Transactions.csv"), TwoClockings);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Archive/Primary/Transactions_20240131.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("SaveInProgress.journal")));
}

// The save lets window events run while its files are flushed; a save begun from one of
// them must neither undo the first save's files as a crash's leftovers nor be taken as done.
TEST_F(ExportWriterTest, ASaveBegunWhileAnotherWaitsIsRefusedAndUndoesNothing) {
    useSlot(0, "TXT");
    const QByteArray another = "0001.0002,I,4321,05/03/2024,09:00:00,,,,,,\r\n";
    // The initial true values make the later EXPECT_FALSE show that the nested save actually ran
    // and reported failure, rather than never running.
    kl::exporting::ClockingSaveResult second{true, true, 0};
    // A zero-delay timer fires only when the event loop runs, which here means while the first
    // save flushes its files.
    QTimer::singleShot(0, [&] { second = saveText(another); });
    const kl::exporting::ClockingSaveResult first = saveText(TwoClockings);
    EXPECT_TRUE(first.exported);
    EXPECT_TRUE(first.archived);
    EXPECT_FALSE(second.exported);
    EXPECT_EQ(dataFile("Transactions.txt"), TwoClockings);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("SaveInProgress.journal")));
    // Once the first save has finished, the same text saves normally and is appended after the
    // first save's lines.
    EXPECT_TRUE(saveText(another).exported);
    EXPECT_EQ(dataFile("Transactions.txt"), TwoClockings + another);
}

// RITEQ v2 needs Employee.txt. An empty packet still writes the TTIF header and succeeds, but a
// clocking makes the call fail, and each call logs the missing file, so it appears twice.
TEST_F(ExportWriterTest, RiteqV2WithoutEmployeeDataFailsWhenThereAreClockings) {
    useSlot(0, "RITEQ v2");
    EXPECT_TRUE(exportText(""));
    EXPECT_EQ(dataFile("Riteq202401310830.txt"), "TTIF=1.1\r\n");
    EXPECT_FALSE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,"));
    EXPECT_EQ(logTexts().count("Error Employee.txt doesn't exist!"), 2);
}

// The mapping turns card 1234 into P77 and puts SYD in the first field; the only audit line is the
// "RITEQ v2 export" note.
TEST_F(ExportWriterTest, RiteqV2WritesTheMappedEmployee) {
    useSlot(0, "RITEQ v2");
    writeEmployees({"1234"});
    folder.writeFile("data/employee_mapping.txt", "1234,P77,SYD\r\n");
    EXPECT_TRUE(exportText("0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,"));
    EXPECT_EQ(dataFile("Riteq202401310830.txt"), "TTIF=1.1\r\nSYD,P77,SW,20240305083000,,,,\r\n");
    EXPECT_EQ(logTexts(), QStringList({"RITEQ v2 export"}));
}

} // namespace
