/*
 * Tests how Regions.txt, models.txt and Documents.TXT load into the app's tables and what the
 * audit log records about them. Regions treat the first line as a header and prune bad lines with
 * an audit note. Models and documents keep only two-field lines. Any list whose path is not the
 * user's own regular file is refused, logged, and leaves its table empty.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data_files_fixture.h"
#include "settings/reference_lists.h"
#include "support/planted_files.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

class ReferenceLists : public kl::test::DataFilesTest {
protected:
    // Fails the test if any loaded region is not Valid; returns each region as "Name=SiteClock"
    // for a whole-list comparison.
    QStringList regions() const {
        QStringList list;
        for (const RegionRecord& region : app.RegionTable) {
            EXPECT_TRUE(region.Valid);
            list << region.RegionName + "=" + region.SiteClock;
        }
        return list;
    }
    static QStringList pairs(const std::vector<NamePair>& table) {
        QStringList list;
        for (const NamePair& pair : table)
            list << pair.Name + "=" + pair.Value;
        return list;
    }
};

TEST_F(ReferenceLists, RegionsSkipTheHeaderAndPruneBadLines) {
    // The first line is skipped as a header even though it looks like data, which is why
    // "0009.0009" never appears.
    folder.writeFile("Regions.txt", "North,0009.0009\r\n"
                                    "North,0001.0002\r\n"
                                    "Lonely\r\n"
                                    "\r\n"
                                    "A,0001.0003,extra\r\n"
                                    "South,0002.0001\r\n");
    blnLoadRegions(app);
    EXPECT_EQ(regions(), QStringList({"North=0001.0002", "South=0002.0001"}));
    const QString audit = auditLog();
    EXPECT_EQ(audit.count("Pruning bad Regions.txt line"), 3);
    EXPECT_TRUE(audit.contains("Pruning bad Regions.txt line 3"));
}

TEST_F(ReferenceLists, RegionsHeaderOnlyEmptiesAndMissingFileKeepsTheTable) {
    // The file is found under an upper-case name as well.
    folder.writeFile("REGIONS.TXT", "Region,SiteClock\r\nEast,0003.0001\r\n");
    blnLoadRegions(app);
    EXPECT_EQ(regions(), QStringList({"East=0003.0001"}));
    QFile::remove(folder.filePath("REGIONS.TXT"));
    // A missing file leaves the previous table as it was.
    blnLoadRegions(app);
    EXPECT_EQ(regions(), QStringList({"East=0003.0001"}));
    folder.writeFile("Regions.txt", "Region,SiteClock\r\n");
    blnLoadRegions(app);
    // A file holding only its header empties the table.
    EXPECT_TRUE(app.RegionTable.empty());
}

TEST_F(ReferenceLists, ModelsAndDocumentsKeepExactlyTwoFieldLinesOfFourCharacters) {
    // "R7,Has, a comma" has three fields and is dropped; "a,b" has three characters and is dropped
    // while "ab,c" has four and is kept; the spaces in " x , y " are kept.
    writeData("models.txt", "VQ500,Standard clock\r\n"
                            "R7,Has, a comma\r\n"
                            "a,b\r\n"
                            "ab,c\r\n"
                            " x , y \r\n");
    // A line ending in LF alone is accepted as well.
    writeData("Documents.TXT", "Manual,/srv/docs/manual.pdf\n");
    ASSERT_TRUE(blnGetModelDetails(app));
    EXPECT_EQ(pairs(app.ModelTable), QStringList({"VQ500=Standard clock", "ab=c", " x = y "}));
    ASSERT_TRUE(blnGetDocumentDetails(app));
    EXPECT_EQ(pairs(app.DocumentTable), QStringList({"Manual=/srv/docs/manual.pdf"}));
}

// The lists are read only as the user's own files: a link, another user's file, a pipe and a
// folder are refused at once, said in the audit log, and fill no table.
TEST_F(ReferenceLists, AListThatIsNotTheUsersOwnFileIsRefusedAndSaid) {
    const struct {
        const char* name;
        QString path;
        std::function<bool()> load;
        std::function<bool()> empty;
    } readers[] = {
        {"models", dataPath("models.txt"), [this] { return blnGetModelDetails(app); },
         [this] {
             return app.ModelTable.empty();
         }},
        {"regions", folder.filePath("Regions.txt"), [this] { return blnLoadRegions(app); },
         [this] {
             return app.RegionTable.empty();
         }},
    };
    for (const auto& reader : readers) {
        for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
            SCOPED_TRACE(std::string(reader.name) + ", " + c.name);
            // Puts one kind of non-owned or non-regular file at the list's path; private.csv holds
            // the text that must never reach the log.
            kl::test::plant(c.kind, reader.path, folder.filePath("private.csv"),
                            "Header,Line\r\nTheirs,0001.0002\r\n");
            bool loaded = true;
            kl::test::readsPromptly(reader.path, [&] { loaded = reader.load(); });
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(reader.empty());
            const QString audit = auditLog();
            EXPECT_TRUE(audit.contains("Refused " + reader.path + ": ")) << audit.toStdString();
            // The refusal names the path but never copies the planted file's contents into the
            // audit log.
            EXPECT_FALSE(audit.contains(kl::test::PrivateText));
        }
    }
}

TEST_F(ReferenceLists, MissingModelsGiveAnEmptyTable) {
    writeData("models.txt", "VQ500,Standard clock\r\n");
    ASSERT_TRUE(blnGetModelDetails(app));
    QFile::remove(dataPath("models.txt"));
    // Unlike regions, a missing models or documents file returns false and leaves the table empty.
    EXPECT_FALSE(blnGetModelDetails(app));
    EXPECT_TRUE(app.ModelTable.empty());
    EXPECT_FALSE(blnGetDocumentDetails(app));
    EXPECT_TRUE(app.DocumentTable.empty());
}

} // namespace
