// The ADP export: its header, events and trailer, and its file's name.
#include <gtest/gtest.h>

#include <QTimer>

#include "export_fixture.h"
#include "settings/running_version.h"

namespace {

// Every test here writes through slot 0 in the ADP format; its file names join the server ID S1,
// the fixture clock's 20240131 083005 and the client ID C9, as in S1_20240131083005_C9.SAP.
class AdpTest : public kl::test::ExportFixture {
protected:
    AdpTest() {
        useSlot(0, "ADP");
        app.settings.ServerID[0] = "S1";
        app.settings.ClientID[0] = "C9";
        app.settings.ClientName[0] = "acme";
        app.settings.ContactName[0] = "Jo Bloggs";
        app.settings.ContactPhone[0] = "555 0100";
        app.settings.ContactEmail[0] = "jo@example.com";
    }

    // Builds the expected first line. Its fields are joined by |" and carry the client name "acme"
    // upper-cased twice, then the contact settings and the file's own name. Then come the run's
    // date and time, P for a live export or T in test mode, and the running version. It ends with
    // empty fields and CRLF.
    QByteArray header(const QByteArray& fileName, const QByteArray& time, char mode = 'P') const {
        return "HEADR|\"ACME|\"ACME|\"Jo Bloggs|\"555 0100|\"jo@example.com|\"" + fileName +
               "|\"20240131|\"" + time + "|\"" + mode + "|\"" +
               kl::settings::strRunningVersion().toLatin1() + "|\"|\"|\"\r\n";
    }
};

TEST_F(AdpTest, WritesHeaderEventsAndTrailer) {
    EXPECT_TRUE(exportText("0001.0002,I,40721,31/01/2024,08:30:00,,,,,,\r\n"
                           "0001.0002,r,40721,01/06/2003,17:02:10,,,,,,\r\n"
                           "0001.0002,X,40721,31/01/2024,8:05,,,,,,\r\n"
                           "0001.0002,,40721,31/01/2024,09:00:00,,,,,,\r\n"));
    EXPECT_EQ(dataFiles(), QStringList({"S1_20240131083005_C9.SAP"}));
    // TRAIL counts every line of the file: the header, four events and the trailer itself make 6.
    EXPECT_EQ(dataFile("S1_20240131083005_C9.SAP"),
              header("S1_20240131083005_C9.SAP", "083005") +
                  "TEVEN|\"|\"|\"|\"40721|\"0002|\"P10|\"20240131|\"083000|\"20240131|\"083005|\"|"
                  "\"|\"|\"|\"\r\n"
                  "TEVEN|\"|\"|\"|\"40721|\"0002|\"P20|\"20030601|\"170210|\"20240131|\"083005|\"|"
                  "\"|\"|\"|\"\r\n"
                  "TEVEN|\"|\"|\"|\"40721|\"0002|\"P01|\"20240131|\"080500|\"20240131|\"083005|\"|"
                  "\"|\"|\"|\"\r\n"
                  "TEVEN|\"|\"|\"|\"40721|\"0002|\"P01|\"20240131|\"090000|\"20240131|\"083005|\"|"
                  "\"|\"|\"|\"\r\n"
                  "TRAIL|\"6\r\n");
}

// With no clockings the file still holds a header, marked T in test mode, and a trailer counting
// those two lines.
TEST_F(AdpTest, ZeroLengthExportInTestModeHoldsHeaderAndTrailerOfTwo) {
    app.settings.ADPTestMode[0] = true;
    EXPECT_TRUE(exportText(""));
    EXPECT_EQ(dataFile("S1_20240131083005_C9.SAP"),
              header("S1_20240131083005_C9.SAP", "083005", 'T') + "TRAIL|\"2\r\n");
}

TEST_F(AdpTest, ASecondExportInTheSameSecondWaitsForANewName) {
    EXPECT_TRUE(exportText("0001.0002,I,1,31/01/2024,08:30:00,,,,,,"));
    // The clock moves on only while the writer waits and lets events run.
    QTimer tick;
    // Each 20 ms tick moves the fixture clock a second, so the waiting writer sees a new time and
    // can take a name the first export has not used.
    QObject::connect(&tick, &QTimer::timeout, [this] { clock.advance(std::chrono::seconds(1)); });
    tick.start(20);
    EXPECT_TRUE(exportText("0001.0002,O,1,31/01/2024,08:30:01,,,,,,"));
    tick.stop();
    const QStringList files = dataFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(dataFile(files[0]).count("TRAIL"), 1);
    EXPECT_EQ(dataFile(files[1]).count("TRAIL"), 1);
    // mid(11, 6) is the hhmmss part of a name: in S1_20240131083005_C9.SAP the six characters from
    // index 11 are 083005.
    EXPECT_TRUE(
        dataFile(files[1]).startsWith(header(files[1].toLatin1(), files[1].mid(11, 6).toLatin1())));
}

TEST_F(AdpTest, NeverAppendsASecondTrailerToAnExistingFile) {
    // A file already bears the name this export would take.
    folder.writeFile("data/S1_20240131083005_C9.SAP", "earlier export\r\n");
    EXPECT_TRUE(exportText("0001.0002,I,1,31/01/2024,08:30:00,,,,,,"));
    EXPECT_EQ(dataFile("S1_20240131083005_C9.SAP"), "earlier export\r\n");
    // That file is left as it was, and the export goes to the name with 1 added before the
    // extension, whose header carries that new name.
    EXPECT_EQ(dataFiles(), QStringList({"S1_20240131083005_C9.SAP", "S1_20240131083005_C91.SAP"}));
    EXPECT_TRUE(dataFile("S1_20240131083005_C91.SAP")
                    .startsWith(header("S1_20240131083005_C91.SAP", "083005")));
}

TEST_F(AdpTest, AHeaderSettingWithAQuoteFails) {
    // A quote in a header setting refuses the whole export, which then creates no file.
    app.settings.ContactName[0] = "Jo \"the boss\"";
    EXPECT_FALSE(exportText("0001.0002,I,1,31/01/2024,08:30:00,,,,,,"));
    EXPECT_TRUE(dataFiles().isEmpty());
}

TEST_F(AdpTest, ServerOrClientIdThatIsNoSafeNameFailsAndWritesNothing) {
    const struct {
        const char* name;
        QString serverId, clientId;
    } cases[] = {{"ParentFolder", "../../escape", "C9"},
                 {"Separator", "S1", "a/b"},
                 {"Hidden", ".S1", "C9"}};
    // Each ID would climb out of the data folder, split the name across folders, or hide the file.
    // The fixture's root folder is searched too, so a file that escaped the data folder is caught.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.settings.ServerID[0] = c.serverId;
        app.settings.ClientID[0] = c.clientId;
        EXPECT_FALSE(exportText("0001.0002,I,1,31/01/2024,08:30:00,,,,,,"));
        EXPECT_TRUE(dataFiles().isEmpty());
        EXPECT_TRUE(QDir(folder.path()).entryList({"*.SAP"}, QDir::Files).isEmpty());
    }
    // Checked once after the loop, so at least one case has logged the refusal.
    EXPECT_TRUE(logged("cannot be part of a file name"));
}

} // namespace
