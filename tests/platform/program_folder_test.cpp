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

// Whoever may rename what a folder holds can swap a link in it for one of their own, whoever
// owns the link: each such folder on the way to a link is named, the link's own first; a
// sticky folder lets each rename only their own entries.
TEST(ProgramFolder, ALinkInAFolderOthersCanWriteWithoutTheStickyBitIsNamed) {
    QTemporaryDir top;
    const QString shared = top.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(top.filePath("mine")));
    pointLink(shared + "/kestrelink", top.filePath("mine"));
    test::ScopedEnvironmentVariable home("KESTRELINK_HOME",
                                         QFile::encodeName(shared + "/kestrelink"));
    const struct {
        mode_t mode;
        bool named;
    } cases[] = {{0777, true}, {01777, false}, {0755, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.mode), 0);
        const ProgramFolderResolution pinned = pinProgramFolder();
        EXPECT_TRUE(pinned.refusal.isEmpty()) << pinned.refusal.toStdString();
        EXPECT_EQ(pinned.folder, QDir(top.filePath("mine")).canonicalPath());
        if (!c.named) {
            EXPECT_TRUE(pinned.untrusted.isEmpty()) << pinned.untrusted.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(pinned.untrusted.size(), 1) << pinned.untrusted.join('\n').toStdString();
        EXPECT_TRUE(pinned.untrusted[0].contains("Refused the folder " + shared + " above") &&
                    pinned.untrusted[0].contains("chmod +t"))
            << pinned.untrusted[0].toStdString();
    }
}

} // namespace
} // namespace kl::platform
