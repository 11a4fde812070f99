/*
 * Tests the ODBC connection test. The connection string braces any value that could add keys. Runs
 * against a registered SQLite source, an empty source name and an unknown source each show one
 * message box, checked as title and text.
 */
#include "settings_tools/odbc_test.h"

#include <gtest/gtest.h>

#include "state/app_context.h"
#include "support/odbc_sources.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

namespace kl::settings_tools {
namespace {

TEST(OdbcTestConnectionText, BracesTheValuesThatCouldAddKeys) {
    EXPECT_EQ(odbcTestConnectionText("Payroll", "", ""), "DSN=Payroll;UId=;Pwd=;");
    // Values holding a semicolon or a closing brace are wrapped in braces, with each } doubled:
    // p;w}d becomes {p;w}}d}. Empty and plain values stay bare.
    EXPECT_EQ(odbcTestConnectionText("Payroll", "sa", "p;w}d"), "DSN=Payroll;UId=sa;Pwd={p;w}}d};");
}

class OdbcTest : public ::testing::Test {
protected:
    // Even a failed connection makes unixODBC create the user's odbc.ini unless it has one of
    // the binary's own.
    OdbcTest() { test::OdbcSources::shared(); }

    // Joins each shown box as "title: text" so a whole run compares as one list.
    QStringList boxes() const {
        QStringList texts;
        for (const auto& asked : dialogs.asked())
            texts << asked.title + ": " + asked.text;
        return texts;
    }

    test::TempProgramFolder folder;
    test::ScriptedDialogs dialogs;
    state::AppContext app;
};

TEST_F(OdbcTest, ASqliteSourceConnects) {
    test::OdbcSources::shared().addSqlite("KL Settings Test", folder.filePath("test.db"));
    testOdbcConnection(app, "KL Settings Test", "", "");
    EXPECT_EQ(boxes(), QStringList{"Kestrelink: Connection is Successful"});
}

TEST_F(OdbcTest, AnEmptySourceIsAskedFor) {
    testOdbcConnection(app, "", "user", "secret");
    EXPECT_EQ(boxes(), QStringList{"Kestrelink: Enter Valid DSN Details"});
}

TEST_F(OdbcTest, AnyFailureShowsTheDriversMessage) {
    testOdbcConnection(app, "No Such Source", "user", "secret");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const QString text = dialogs.asked()[0].text;
    // The failure text adds the driver's message after its first line but never repeats the
    // password.
    EXPECT_TRUE(text.startsWith("Connection is Failure\r\n")) << text.toStdString();
    EXPECT_GT(text.size(), QString("Connection is Failure\r\n").size());
    EXPECT_FALSE(text.contains("secret"));
}

} // namespace
} // namespace kl::settings_tools
