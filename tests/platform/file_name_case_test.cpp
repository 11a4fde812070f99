/*
 * Tests findFileIgnoringCase against files made in a fresh temporary folder per test. A request in
 * another letter case finds the one spelling present, and an exact spelling wins over others. A
 * longer name, a folder or a missing parent folder gives no match, so the path comes back as
 * asked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/file_name_case.h"

using kl::platform::findFileIgnoringCase;

namespace {

class FileNameCase : public ::testing::Test {
protected:
    // Creates an empty file. ASSERT here ends only this helper, not the calling test.
    void touch(const QString& name) const {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

TEST_F(FileNameCase, FindsTheFileWhateverItsLetterCase) {
    touch("JOBCOSTING.TXT");
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("JobCosting.txt")), dir.filePath("JOBCOSTING.TXT"));
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("JOBCOSTING.TXT")), dir.filePath("JOBCOSTING.TXT"));
}

TEST_F(FileNameCase, ExactNameWinsOverOtherSpellings) {
    touch("EMPLOYEE.TXT");
    // Both spellings exist together only on a case-sensitive file system.
    touch("Employee.txt");
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("Employee.txt")), dir.filePath("Employee.txt"));
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("employee.TXT")), dir.filePath("EMPLOYEE.TXT"));
}

TEST_F(FileNameCase, NoMatchGivesThePathAsAsked) {
    touch("Employee.txt.bak");
    // A folder that matches the name in any case is no match for a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("relay.txt"));
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("Employee.txt")), dir.filePath("Employee.txt"));
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("Relay.txt")), dir.filePath("Relay.txt"));
    EXPECT_EQ(findFileIgnoringCase(dir.filePath("missing/Relay.txt")),
              dir.filePath("missing/Relay.txt"));
}

} // namespace
