#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/help_viewer.h"

namespace {

using kl::platform::helpFolderCandidates;
using kl::platform::helpFolderFor;

// An installation under any prefix finds the guide from its bin/ folder; the build folder
// keeps the guide beside the programs and finds that one first.
TEST(HelpFolder, IsFoundBesideTheProgramsElseUnderTheirPrefix) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    const QString bin = root.filePath("bin");
    const QString installed = root.filePath("share/doc/kestrelink/help");
    ASSERT_TRUE(QDir().mkpath(bin));

    EXPECT_EQ(helpFolderCandidates(bin), QStringList({bin + "/help", installed}));
    // Nothing there yet: the installed place, which the missing-page text names.
    EXPECT_EQ(helpFolderFor(bin), installed);

    ASSERT_TRUE(QDir().mkpath(installed));
    EXPECT_EQ(helpFolderFor(bin), installed);
    // Never the program folder of a ~/.local installation.
    EXPECT_NE(helpFolderFor(bin), root.filePath("share/kestrelink/help"));

    ASSERT_TRUE(QDir().mkpath(bin + "/help"));
    EXPECT_EQ(helpFolderFor(bin), bin + "/help");
}

} // namespace
