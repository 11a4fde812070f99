#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include <QFile>

#include "export_fixture.h"

namespace {

// A RITEQ v2 export over saves of one download: the employee files are read when first needed
// and again only once either has changed on disk, however the change was made.
class RiteqEmployeeFilesTest : public kl::test::ExportFixture {
protected:
    RiteqEmployeeFilesTest() {
        useSlot(0, "RITEQ v2");
        folder.writeFile("data/Riteq202401310830.txt", "TTIF=1.1\r\n");
    }

    static QByteArray clockingOf(const QByteArray& card) {
        return "0001.0002,I," + card + ",05/03/2024,08:30:00,,1,,,,\r\n";
    }
    // The RITEQ v2 lines one save of `card`'s clocking added to the export file.
    QByteArray savedLines(const QByteArray& card) {
        const qsizetype before = dataFile("Riteq202401310830.txt").size();
        EXPECT_TRUE(saveText(clockingOf(card)).exported);
        return dataFile("Riteq202401310830.txt").mid(before);
    }
    qsizetype skippedLineNotes() const {
        return logTexts().filter("Employee.txt line 2 skipped").size();
    }
};

TEST_F(RiteqEmployeeFilesTest, UnchangedFilesAreReadOnceForManySaves) {
    // The line without a card is noted each time Employee.txt is read.
    folder.writeFile("data/Employee.txt", "****.****,1234,Ann\r\n****.****\r\n");
    folder.writeFile("data/employee_mapping.txt", "1234,P77,SYD\r\n");
    for (int save = 0; save < 3; ++save)
        EXPECT_EQ(savedLines("1234"), "SYD,P77,SW,20240305083000,,,,\r\n");
    EXPECT_EQ(skippedLineNotes(), 1);

    folder.writeFile("data/employee_mapping.txt", "1234,P78,PERTH\r\n");
    EXPECT_EQ(savedLines("1234"), "PERTH,P78,SW,20240305083000,,,,\r\n");
    EXPECT_EQ(skippedLineNotes(), 2);
}

TEST_F(RiteqEmployeeFilesTest, AMappingTakenAwayBetweenSavesStopsTheNextSave) {
    writeEmployees({"1234"});
    folder.writeFile("data/employee_mapping.txt", "1234,P77,SYD\r\n");
    EXPECT_EQ(savedLines("1234"), "SYD,P77,SW,20240305083000,,,,\r\n");
    ASSERT_TRUE(QFile::remove(dataPath("employee_mapping.txt")));
    EXPECT_FALSE(saveText(clockingOf("1234")).exported);
    EXPECT_EQ(logTexts().count("Error Employee.txt doesn't exist!"), 1);
}

timespec modifiedTime(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mtim;
}

void setModifiedTime(const QString& path, timespec modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Writes `bytes` over the file at `path` in place, leaving it dated within the same second as
// before, a few nanoseconds on.
void rewriteWithinTheSameSecond(const QString& path, const QByteArray& bytes) {
    timespec modified = modifiedTime(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    modified.tv_nsec += 200;
    setModifiedTime(path, modified);
}

// Puts a new file of `bytes` in the place of the one at `path`, dated exactly as it was.
void replaceKeepingItsTime(const QString& path, const QByteArray& bytes) {
    const QString beside = path + ".new";
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    setModifiedTime(beside, modifiedTime(path));
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()),
              0);
}

TEST_F(RiteqEmployeeFilesTest, AFileChangedBetweenSavesIsReadAgainHoweverItChanged) {
    const struct {
        const char* name;
        const char* file;
        QByteArray changed;
        std::function<void(const QString&, const QByteArray&)> change;
    } cases[] = {
        {"the mapping rewritten within the same second", "employee_mapping.txt", "1234,P78,PER\r\n",
         rewriteWithinTheSameSecond},
        {"the mapping replaced by one of the same size and time", "employee_mapping.txt",
         "1234,P78,PER\r\n", replaceKeepingItsTime},
        {"Employee.txt rewritten within the same second", "Employee.txt", "****.****,1235,Ann\r\n",
         rewriteWithinTheSameSecond},
        {"Employee.txt replaced by one of the same size and time", "Employee.txt",
         "****.****,1235,Ann\r\n", replaceKeepingItsTime},
    };
    time_t written = 1'700'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files written a while before the download, each case's at another time.
        written += 60;
        folder.writeFile("data/Employee.txt", "****.****,1234,Ann\r\n");
        folder.writeFile("data/employee_mapping.txt", "1234,P77,SYD\r\n1235,P88,MEL\r\n");
        setModifiedTime(dataPath("Employee.txt"), {written, 0});
        setModifiedTime(dataPath("employee_mapping.txt"), {written, 0});
        EXPECT_EQ(savedLines("1234"), "SYD,P77,SW,20240305083000,,,,\r\n");

        const QByteArray before = dataFile(c.file);
        c.change(dataPath(c.file), before.left(before.size() - c.changed.size()) + c.changed);
        const bool mappingChanged = QByteArray(c.file) == "employee_mapping.txt";
        EXPECT_EQ(savedLines(mappingChanged ? "1234" : "1235"),
                  mappingChanged ? "PER,P78,SW,20240305083000,,,,\r\n"
                                 : "MEL,P88,SW,20240305083000,,,,\r\n");
    }
}

} // namespace
