#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/safe_file_name.h"

using kl::platform::isSafeNamePart;
using kl::platform::safePathInFolder;

namespace {

TEST(SafeFileName, LettersDigitsUnderscoreAndDashOnly) {
    for (const char* part : {"1234", "SN-00_7", "abcXYZ", "-"})
        EXPECT_TRUE(isSafeNamePart(part)) << part;
    for (const QString& part :
         {QString(), QString("12 34"), QString("../x"), QString("a/b"), QString("a\\b"),
          QString(".hidden"), QString("12.34"), QString("a*"), QString("caf\u00e9"),
          QString("a\nb"), QString(QChar(0))})
        EXPECT_FALSE(isSafeNamePart(part)) << part.toStdString();
}

TEST(SafeFileName, PathMustStayDirectlyInItsFolder) {
    QTemporaryDir dir;
    QString path;
    ASSERT_TRUE(safePathInFolder(dir.path(), "1234_0_ANSI378+.tem", path));
    EXPECT_EQ(path, dir.path() + "/1234_0_ANSI378+.tem");
    for (const char* name : {"", ".", "..", "../x.ini", "sub/x.ini", "x\\y.ini"}) {
        path.clear();
        EXPECT_FALSE(safePathInFolder(dir.path(), name, path)) << name;
        EXPECT_TRUE(path.isEmpty());
    }
}

} // namespace
