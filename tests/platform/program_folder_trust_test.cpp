// The program folder and what lies above and below it are the user's own: what others could
// write or rename is refused or named, and what an older version left open is repaired.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/private_folder.h"
#include "private_files_fixture.h"
#include "support/planted_files.h"

namespace kl::platform {
namespace {

using test::OtherUser;

// A program folder others could write, or settings and keys they could write, may hold what
// they put there: as an SSH server's strict modes, the start refuses them, naming each and
// the fix, and changes nothing, so the refusal stands until the user has checked and made
// them private. Another user's folder is refused outright.
TEST_F(PrivateFilesTest, SettingsOthersCouldWriteAreRefusedUntilTheUserMakesThemPrivate) {
    const QByteArray folder = QFile::encodeName(m_folder.path());
    const QStringList trusted = {"KVDClock.ini", "KVDClockKeys.ini"};
    m_folder.writeFile("KVDClock.ini", "[DATA]\r\n");
    m_folder.writeFile("KVDClockKeys.ini", "[Keys]\r\n");
    m_folder.writeFile("Logs/Audit.log", "line\r\n");
    const struct {
        const char* name;
        const char* entry;
        mode_t mode;
    } cases[] = {
        {"the program folder", "", 0775},
        {"the program folder, written by others", "", 0757},
        {"the settings", "KVDClock.ini", 0664},
        {"the keys", "KVDClockKeys.ini", 0606},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            QByteArray(c.entry).isEmpty() ? m_folder.path() : m_folder.filePath(c.entry);
        const mode_t before = modeOf(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Logs/Audit.log")).constData(), 0664),
                  0);

        const ProgramFolderCheck refused = checkProgramFolder(m_folder.path(), trusted);
        EXPECT_EQ(refused.outcome, ProgramFolderCheck::Untrusted);
        ASSERT_EQ(refused.untrusted.size(), 1) << refused.text.toStdString();
        EXPECT_TRUE(refused.text.contains(path + ":") &&
                    refused.text.contains(QString::number(c.mode, 8)) &&
                    refused.text.contains("chmod go-w '" + path + "'"))
            << refused.text.toStdString();
        EXPECT_EQ(modeOf(path), c.mode) << "the refusal stands until the user acts";
        EXPECT_EQ(modeOf(m_folder.filePath("Logs/Audit.log")), 0664u);
        EXPECT_EQ(checkProgramFolder(m_folder.path(), trusted).outcome,
                  ProgramFolderCheck::Untrusted);

        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), before), 0);
        EXPECT_EQ(checkProgramFolder(m_folder.path(), trusted).outcome,
                  ProgramFolderCheck::Repaired);
    }

    ASSERT_EQ(::chown(folder.constData(), OtherUser, OtherUser), 0);
    const ProgramFolderCheck refused = checkProgramFolder(m_folder.path(), trusted);
    ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(refused.outcome, ProgramFolderCheck::Refused);
    EXPECT_TRUE(refused.text.contains("another user")) << refused.text.toStdString();
}

// A folder above the program folder that lets another user rename what it holds could swap
// the program folder: it is named with the fix. Root's sticky /tmp and the user's own
// folders are safe; a link on the way is judged by the folders it lies in and leads to.
TEST_F(PrivateFilesTest, FoldersAboveThatLetOthersRenameTheProgramFolderAreNamed) {
    QTemporaryDir top;
    const QString parent = top.filePath("parent");
    const QString program = parent + "/kestrelink";
    ASSERT_TRUE(QDir().mkpath(program));
    const QByteArray encodedParent = QFile::encodeName(parent);
    // A group of another user's (nogroup, the primary group of nobody) holds someone else.
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const char* named; // empty when safe
    } cases[] = {
        {"the user's private folder", 0755, ::geteuid(), ::getegid(), ""},
        {"writable by a group of others", 0775, ::geteuid(), OtherUser,
         "group or others can write in it (mode 0775)"},
        {"writable by all, sticky", 01777, ::geteuid(), ::getegid(), ""},
        {"writable by all, sticky, another user's", 01777, OtherUser, OtherUser,
         "belongs to another user"},
        {"another user's, private", 0755, OtherUser, OtherUser, "belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(encodedParent.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(encodedParent.constData(), c.mode), 0);
        const QStringList named = foldersAboveUntrusted(program);
        if (QByteArray(c.named).isEmpty()) {
            EXPECT_TRUE(named.isEmpty()) << named.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(named.size(), 1) << named.join('\n').toStdString();
        EXPECT_TRUE(named.first().contains("Refused the folder " + parent + " above") &&
                    named.first().contains(c.named))
            << named.first().toStdString();
    }
    ASSERT_EQ(::chown(encodedParent.constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(encodedParent.constData(), 0755), 0);

    // A link in a folder others may write can be swapped, wherever it leads.
    const QString open = top.filePath("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(parent, open + "/link"));
    const QStringList named = foldersAboveUntrusted(open + "/link/kestrelink");
    ASSERT_EQ(named.size(), 1) << named.join('\n').toStdString();
    EXPECT_TRUE(named.first().contains(open + " above")) << named.first().toStdString();
    EXPECT_TRUE(foldersAboveUntrusted(m_folder.path()).isEmpty()) << "/tmp is safe";
}

// The folders an older version made above the program folder with a group-writable umask
// lose group's and others' write; a link or another user's folder is left alone.
TEST_F(PrivateFilesTest, FoldersMadeAboveLoseOthersWrite) {
    QTemporaryDir top;
    const QString ours = top.filePath("ours");
    const QString theirs = top.filePath("theirs");
    const QString link = top.filePath("link");
    for (const QString& folder : {ours, theirs}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), OtherUser, OtherUser), 0);
    ASSERT_TRUE(QFile::link(theirs, link));

    const QStringList repaired = keepOthersFromWritingFolders({ours, theirs, link});

    ASSERT_EQ(repaired.size(), 1) << repaired.join('\n').toStdString();
    EXPECT_TRUE(repaired.first().contains(ours)) << repaired.first().toStdString();
    EXPECT_EQ(modeOf(ours), 0755u);
    EXPECT_EQ(modeOf(theirs), 0775u);
}

// An older installation left the folders below the program folder open to the group too:
// everything of the user's in it is repaired, even below a top that was already private, and
// nothing outside it or of another user's is touched.
TEST_F(PrivateFilesTest, TheRepairReachesEveryFolderAndFileOfTheUsersInTheProgramFolder) {
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath("elsewhere.txt");
    QFile(outsideFile).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(outsideFile).constData(), 0666), 0);
    const QStringList ours = {"Archive",
                              "Archive/Primary",
                              "Archive/Primary/Transactions_1.txt",
                              "Logs",
                              "Logs/General Logs",
                              "Reports",
                              "Transactions.txt"};
    for (const QString& entry : ours) {
        if (entry.endsWith(".txt"))
            m_folder.writeFile(entry, "line\r\n");
        else
            QDir().mkpath(m_folder.filePath(entry));
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath(entry)).constData(),
                          entry.endsWith(".txt") ? 0664 : 0775),
                  0);
    }
    m_folder.writeFile("Employee.txt", "another user's\r\n");
    const QByteArray theirs = QFile::encodeName(m_folder.filePath("Employee.txt"));
    ASSERT_EQ(::chmod(theirs.constData(), 0666), 0);
    ASSERT_EQ(::chown(theirs.constData(), OtherUser, OtherUser), 0);
    ASSERT_TRUE(QFile::link(outsideFile, m_folder.filePath("Archive/link.txt")));

    const ProgramFolderCheck repaired = checkProgramFolder(m_folder.path());

    EXPECT_EQ(repaired.outcome, ProgramFolderCheck::Repaired);
    EXPECT_TRUE(repaired.text.contains(QString::number(ours.size())))
        << repaired.text.toStdString();
    for (const QString& entry : ours)
        EXPECT_EQ(modeOf(m_folder.filePath(entry)) & 022, 0u) << entry.toStdString();
    EXPECT_EQ(modeOf(m_folder.filePath("Employee.txt")), 0666u);
    EXPECT_EQ(modeOf(outsideFile), 0666u);
    EXPECT_EQ(checkProgramFolder(m_folder.path()).outcome, ProgramFolderCheck::Private);
}

// The notice of a repair is handed over while the modes are still as they were: kept before
// the repair, it cannot be lost by a start ended during or after it.
TEST_F(PrivateFilesTest, TheRepairNoticeIsKeptBeforeAnyModeChanges) {
    QDir().mkpath(m_folder.filePath("Logs"));
    m_folder.writeFile("Logs/Audit.log", "line\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Logs")).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Logs/Audit.log")).constData(), 0664), 0);
    QTemporaryDir above;
    const QString made = above.filePath("share");
    ASSERT_TRUE(QDir().mkpath(made));
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0775), 0);

    QStringList kept;
    QList<mode_t> modesWhenKept;
    const auto keep = [&](const QString& notice) {
        kept << notice;
        modesWhenKept << modeOf(made) << modeOf(m_folder.filePath("Logs"))
                      << modeOf(m_folder.filePath("Logs/Audit.log"));
    };
    const QStringList closed = keepOthersFromWritingFolders({made}, keep);
    const ProgramFolderCheck check = checkProgramFolder(m_folder.path(), {}, keep);

    ASSERT_EQ(check.outcome, ProgramFolderCheck::Repaired);
    EXPECT_EQ(kept, closed + QStringList{check.text});
    EXPECT_EQ(modesWhenKept, QList<mode_t>({0775, 0775, 0664, 0755, 0775, 0664}));
    EXPECT_EQ(modeOf(m_folder.filePath("Logs")), 0755u);
    EXPECT_EQ(modeOf(m_folder.filePath("Logs/Audit.log")), 0644u);
    // Nothing to repair, nothing to keep.
    kept.clear();
    EXPECT_EQ(checkProgramFolder(m_folder.path(), {}, keep).outcome, ProgramFolderCheck::Private);
    EXPECT_TRUE(kept.isEmpty());
}

// What a start trusts must be the user's own: a file of another user, a link or a second name,
// a program folder that is a link or another user's is named; what is missing is no matter.
TEST_F(PrivateFilesTest, UntrustedEntriesNameWhatIsNotTheUsersOwn) {
    const QStringList patterns = {"KVDClock.ini", "Pending_*.txt", "Archive", "Archive/*"};
    const auto encoded = [this](const QString& entry) {
        return QFile::encodeName(m_folder.filePath(entry));
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* named; // empty when nothing is refused
    } cases[] = {
        {"own files and folders",
         [&] {
             m_folder.writeFile("KVDClock.ini", "[DATA]\r\n");
             m_folder.writeFile("Archive/Primary/Transactions_1.txt", "x");
         },
         ""},
        {"settings of another uid",
         [&] {
             m_folder.writeFile("KVDClock.ini", "[DATA]\r\n");
             ASSERT_EQ(::chown(encoded("KVDClock.ini").constData(), OtherUser, OtherUser), 0);
         },
         "KVDClock.ini: it belongs to another user"},
        {"settings through a link",
         [&] {
             m_folder.writeFile("Mine.ini", "[DATA]\r\n");
             ASSERT_TRUE(
                 QFile::link(m_folder.filePath("Mine.ini"), m_folder.filePath("KVDClock.ini")));
         },
         "KVDClock.ini: it is a symbolic link"},
        {"a record with a second name",
         [&] {
             m_folder.writeFile("Mine.txt", "x");
             ASSERT_EQ(
                 ::link(encoded("Mine.txt").constData(), encoded("PENDING_1-1.TXT").constData()),
                 0);
         },
         "PENDING_1-1.TXT: it has another name"},
        {"an archive folder that is a link",
         [&] {
             QDir().mkpath(m_folder.filePath("Archive"));
             QDir().mkpath(m_folder.filePath("Theirs"));
             ASSERT_TRUE(
                 QFile::link(m_folder.filePath("Theirs"), m_folder.filePath("Archive/Primary")));
         },
         "Archive/Primary: it is a symbolic link"},
        {"an archive folder of another uid",
         [&] {
             QDir().mkpath(m_folder.filePath("Archive"));
             ASSERT_EQ(::chown(encoded("Archive").constData(), OtherUser, OtherUser), 0);
         },
         "Archive: the folder belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* entry : {"KVDClock.ini", "Mine.ini", "Mine.txt", "PENDING_1-1.TXT"})
            QFile::remove(m_folder.filePath(entry));
        QDir(m_folder.filePath("Archive")).removeRecursively();
        QDir(m_folder.filePath("Theirs")).removeRecursively();
        c.plant();
        const QStringList untrusted = untrustedEntries(m_folder.path(), patterns);
        if (QByteArray(c.named).isEmpty()) {
            EXPECT_TRUE(untrusted.isEmpty()) << untrusted.join('\n').toStdString();
        } else {
            ASSERT_EQ(untrusted.size(), 1) << untrusted.join('\n').toStdString();
            EXPECT_TRUE(untrusted.first().contains(m_folder.path() + "/" + c.named))
                << untrusted.first().toStdString();
        }
    }
}

} // namespace
} // namespace kl::platform
