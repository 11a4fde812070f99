#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/program_folder.h"
#include "support/planted_files.h"
#include "support/scoped_environment.h"

namespace kl::platform {
namespace {

void pointLink(const QString& link, const QString& target) {
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);
}

// The start resolves the program folder once: a link on the way pointed elsewhere afterwards
// leads none of the program's files elsewhere. A link someone else owns could be pointed
// anywhere before the start as well, so it is refused, naming it; the user's own is followed.
TEST(ProgramFolder, TheFolderTheStartResolvedStaysTheFolderWhereverALinkIsPointedLater) {
    QTemporaryDir top;
    ASSERT_TRUE(QDir().mkpath(top.filePath("first")) && QDir().mkpath(top.filePath("second")));
    const QString link = top.filePath("home");
    pointLink(link, top.filePath("first"));
    test::ScopedEnvironmentVariable home("KESTRELINK_HOME", QFile::encodeName(link));

    const ProgramFolderResolution pinned = pinProgramFolder();
    ASSERT_TRUE(pinned.refusal.isEmpty()) << pinned.refusal.toStdString();
    EXPECT_EQ(pinned.folder, QDir(top.filePath("first")).canonicalPath());

    pointLink(link, top.filePath("second"));
    EXPECT_EQ(programFolder(), pinned.folder);
    EXPECT_EQ(programPath("KVDClock.ini"), pinned.folder + "/KVDClock.ini");
    EXPECT_TRUE(isInProgramFolder(top.filePath("first/Logs")));
    EXPECT_FALSE(isInProgramFolder(top.filePath("second/Logs")));

    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), test::OtherUser, test::OtherUser), 0);
    const ProgramFolderResolution refused = pinProgramFolder();
    EXPECT_TRUE(refused.refusal.contains("symbolic link " + link +
                                         ", which belongs to another "
                                         "user") &&
                refused.refusal.contains("KESTRELINK_HOME"))
        << refused.refusal.toStdString();
}

} // namespace
} // namespace kl::platform
