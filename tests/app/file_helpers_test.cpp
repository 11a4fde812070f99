/*
 * Checks the file helpers: joining a folder and a name, testing for a file with or without
 * wildcards, making a folder, changing the current folder, and the folder and file choosers shown
 * through ScriptedDialogs. The fixture fills a temporary folder with an ordinary file, a hidden
 * one, a read-only one, a subfolder, a folder named like a file and a named pipe, so that every
 * kind a check must reject is present. TearDown puts the current folder back because some helpers
 * move it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/file_helpers.h"
#include "support/scripted_dialogs.h"

using namespace kl::base;
using kl::test::ScriptedDialogs;

namespace {

struct AppendCase {
    const char* name;
    QString folder, defaultSeparator, fileName;
    QString expected;
};

void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.name;
}

class AppendName : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendName, JoinsWithExactlyOneSeparator) {
    const AppendCase& c = GetParam();
    // Blanks are trimmed and separator runs at the join collapse to one. The separator used is the
    // folder's last one, else the name's first, else the default, and an empty default means a
    // backslash.
    EXPECT_EQ(strFileAppendName(c.folder, c.defaultSeparator, c.fileName), c.expected);
}

// For example, "C:\\Data\\/" with "file.txt" keeps the folder's final "/" and gives
// "C:\\Data/file.txt". An empty folder still gets a separator, giving "\\file.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendName,
    ::testing::Values(
        AppendCase{"FolderEndsInBackslash", "C:\\Data\\", "\\", "file.txt", "C:\\Data\\file.txt"},
        AppendCase{"NameStartsWithBackslash", "C:\\Data", "\\", "\\file.txt", "C:\\Data\\file.txt"},
        AppendCase{"DoubledOnBothSides", "C:\\Data\\\\", "\\", "\\\\file.txt",
                   "C:\\Data\\file.txt"},
        AppendCase{"FolderSlashBeatsDefault", "C:/Data/", "\\", "file.txt", "C:/Data/file.txt"},
        AppendCase{"DefaultUsedWhenNeitherSideHasOne", "C:\\Data", "/", "file.txt",
                   "C:\\Data/file.txt"},
        AppendCase{"EmptyDefaultMeansBackslash", "C:\\Data", "", "file.txt", "C:\\Data\\file.txt"},
        AppendCase{"EmptyFolder", "", "\\", "file.txt", "\\file.txt"},
        AppendCase{"BlanksDropped", "  C:\\Data\\  ", "\\", "  file.txt  ", "C:\\Data\\file.txt"},
        AppendCase{"FolderSeparatorBeatsNameSeparator", "C:/Data/", "\\", "\\file.txt",
                   "C:/Data/file.txt"},
        AppendCase{"NameSeparatorBeatsDefault", "C:\\Data", "\\", "/file.txt", "C:\\Data/file.txt"},
        AppendCase{"FolderLastSeparatorIsKept", "C:\\Data\\/", "\\", "file.txt",
                   "C:\\Data/file.txt"},
        AppendCase{"LinuxPath", "/srv/kestrelink/Data/", "\\", "Employee.txt",
                   "/srv/kestrelink/Data/Employee.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

class FileSystemHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        makeFile("Clockings.txt");
        makeFile(".hidden.dat");
        makeFile("ReadOnly.bin");
        // Read-only for the owner, to show that permissions do not stop a file from counting.
        QFile::setPermissions(path("ReadOnly.bin"), QFile::ReadOwner);
        ASSERT_TRUE(QDir(dir.path()).mkdir("Archive"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.txt.d"));
        // The named pipe is an existing entry that is neither a file nor a folder.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.fifo")).constData(), 0600), 0);
    }

    void TearDown() override { QDir::setCurrent(startFolder); }

    QString path(const QString& name) const { return dir.filePath(name); }
    void makeFile(const QString& name) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QTemporaryDir dir;
    const QString startFolder = QDir::currentPath();
};

TEST_F(FileSystemHelpers, FileExistsOnlyForOrdinaryFiles) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"Clockings.txt", true},  {"ReadOnly.bin", true},
        {"clockings.TXT", false}, {"Missing.txt", false},
        {"Archive", false},       {".hidden.dat", false},
        {"pipe.fifo", false},     {"*.txt", true},
        {"Clock?ngs.*", true},    {"*.dat", false},
        {"Arch*", false},         {"*.fifo", false},
        {"*.csv", false},         {"[C]lockings.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is true only for a visible ordinary file whose name matches in case. * and ?
        // match when at least one such file fits, so "*.dat" fails because only the hidden file
        // fits. Square brackets do not act as a set.
        EXPECT_EQ(blnFileExists(path(c.name)), c.expected);
    }
    // An empty path, a folder path ending in "/" and a wildcard inside a missing folder all give
    // false.
    EXPECT_FALSE(blnFileExists(QString()));
    EXPECT_FALSE(blnFileExists(dir.path() + "/"));
    EXPECT_FALSE(blnFileExists(path("Missing/*.txt")));
}

TEST_F(FileSystemHelpers, CreateFolderMakesOnlyTheLastLevel) {
    QString failure;
    // Each call makes one level, so "General Logs" succeeds only once "Logs" exists. Success
    // leaves the failure text empty.
    EXPECT_TRUE(subCreateFolder(path("Logs"), failure));
    EXPECT_TRUE(QFileInfo(path("Logs")).isDir());
    EXPECT_TRUE(subCreateFolder(path("Logs/General Logs"), failure));
    EXPECT_TRUE(QFileInfo(path("Logs/General Logs")).isDir());
    EXPECT_TRUE(failure.isEmpty());
}

TEST_F(FileSystemHelpers, CreateFolderLeavesAnExistingFolderAlone) {
    makeFile("Archive/kept.txt");
    QString failure;
    // An existing folder counts as success, and its contents are kept.
    EXPECT_TRUE(subCreateFolder(path("Archive"), failure));
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_TRUE(QFile::exists(path("Archive/kept.txt")));
}

TEST_F(FileSystemHelpers, CreateFolderFailsAndSaysWhy) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"Missing/Child", "No such file or directory"},
        {"Clockings.txt", "File exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString failure;
        // The failure text names the path and the system's reason. A missing parent is not made,
        // and a file of that name is left as it was.
        EXPECT_FALSE(subCreateFolder(path(c.name), failure));
        EXPECT_TRUE(failure.contains(path(c.name))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(c.reason)) << failure.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("Missing")));
    EXPECT_TRUE(QFileInfo(path("Clockings.txt")).isFile());
}

TEST_F(FileSystemHelpers, SetCurrentDirChangesOnlyToAnExistingFolder) {
    EXPECT_TRUE(blnSetCurrentDir(path("Archive")));
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path("Archive")).canonicalFilePath());
    // A missing path or a file fails and leaves the current folder where the first call put it.
    EXPECT_FALSE(blnSetCurrentDir(path("Missing")));
    EXPECT_FALSE(blnSetCurrentDir(path("Clockings.txt")));
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path("Archive")).canonicalFilePath());
}

TEST_F(FileSystemHelpers, FolderChooserTakesTheChosenFolder) {
    ScriptedDialogs dialogs;
    dialogs.queueChoice(path("Archive"));
    QString folder = path("Folder.txt.d");
    bool selected = false;
    // The chooser opens at the given folder with a fixed title, and that folder becomes the
    // current one. The chosen folder then replaces the path and sets selected.
    subDirBrowseExisting(folder, selected);

    EXPECT_TRUE(selected);
    EXPECT_EQ(folder, path("Archive"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Kind::ChooseFolder);
    EXPECT_EQ(dialogs.asked()[0].title, "Select target folder");
    EXPECT_EQ(dialogs.asked()[0].folder, path("Folder.txt.d"));
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path("Folder.txt.d")).canonicalFilePath());
}

TEST_F(FileSystemHelpers, CancelledFolderChooserLeavesThePath) {
    ScriptedDialogs dialogs;
    dialogs.queueChoice(std::nullopt);
    QString folder = path("Archive");
    bool selected = true;
    // Cancelling clears selected and keeps the path.
    subDirBrowseExisting(folder, selected);

    EXPECT_FALSE(selected);
    EXPECT_EQ(folder, path("Archive"));
}

TEST_F(FileSystemHelpers, FolderChooserWithEmptyPathKeepsTheCurrentFolder) {
    ScriptedDialogs dialogs;
    dialogs.queueChoice(std::nullopt);
    QString folder;
    bool selected = true;
    // With an empty path the current folder is not changed.
    subDirBrowseExisting(folder, selected);

    EXPECT_FALSE(selected);
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(QDir::currentPath(), startFolder);
}

TEST_F(FileSystemHelpers, FileChooserAsksWithTitleFilterAndFolder) {
    ScriptedDialogs dialogs;
    dialogs.queueChoice("  " + path("ReadOnly.bin") + " ");
    const QString filter = "Log files (*.Log)|*.Log|Text Files (*.Txt)|*.txt|All files (*.*)|*.*";
    QString fileName;
    // The file chooser gets the title, the "|"-separated filter and the start folder as given. It
    // trims the chosen name and leaves the current folder alone.
    subFileBrowseExisting("Log Files", filter, fileName, path("Archive"));

    EXPECT_EQ(fileName, path("ReadOnly.bin"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs.asked()[0].title, "Log Files");
    EXPECT_EQ(dialogs.asked()[0].text, filter);
    EXPECT_EQ(dialogs.asked()[0].folder, path("Archive"));
    EXPECT_EQ(QDir::currentPath(), startFolder);
}

TEST_F(FileSystemHelpers, CancelledFileChooserLeavesTheFileName) {
    ScriptedDialogs dialogs;
    dialogs.queueChoice(std::nullopt);
    QString fileName;
    // Cancelling leaves the file name empty.
    subFileBrowseExisting("Select time clock firmware file", "Time clock firmware (*.bin)",
                          fileName, dir.path());
    EXPECT_TRUE(fileName.isEmpty());
}

} // namespace
