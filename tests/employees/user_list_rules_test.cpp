// The users window's rules: entry texts, card numbers, clock selections, the user list load.

#include <gtest/gtest.h>

#include <QDir>

#include "employees/user_list_rules.h"
#include "state/app_context.h"
#include "support/temp_program_folder.h"

namespace {

using namespace kl::employees;
using kl::model::ClockRecord;
using kl::model::EmployeeRecord;

// plain, ansi and profile set the counts of MV348, ANSI378 and ANSI378+ files that the entry text
// reports.
EmployeeRecord user(const QString& name, const QString& card, int plain, int ansi, int profile) {
    EmployeeRecord row;
    row.Name = name;
    row.CardId = card;
    row.ImageCount = plain;
    row.Ansi378Count = ansi;
    row.Ansi378PlusCount = profile;
    return row;
}

TEST(UserListRules, UserEntryTexts) {
    struct Case {
        EmployeeRecord user;
        UserSort sort;
        bool biometrics;
        QString text;
    };
    // The tag lists only the kinds whose count is above zero, in the order MV348, ANSI378,
    // profile; with biometrics off no tag is added, and the sort decides whether name or card
    // leads.
    const Case cases[] = {
        {user("Ann Lee", "12", 0, 0, 0), UserSort::EmployeeName, false, "Ann Lee (12)"},
        {user("Ann Lee", "12", 2, 1, 0), UserSort::CardNumber, false, "12 (Ann Lee)"},
        {user("Ann Lee", "12", 0, 0, 0), UserSort::EmployeeName, true,
         "Ann Lee (12)[NO IMAGES ARCHIVED]"},
        {user("Ann Lee", "12", 2, 1, 0), UserSort::EmployeeName, true,
         "Ann Lee (12) [MV348 Image(s), ANSI378 Image(s) Archived]"},
        {user("Bo", "7", 0, 0, 1), UserSort::CardNumber, true,
         "7 (Bo) [Profile (ANSI378+) Archived]"},
        {user("Bo", "7", 1, 1, 1), UserSort::CardNumber, true,
         "7 (Bo) [MV348 Image(s), ANSI378 Image(s), Profile (ANSI378+) Archived]"},
    };
    // Each entry is checked as one exact string.
    for (const Case& c : cases)
        EXPECT_EQ(userEntryText(c.user, c.sort, c.biometrics), c.text);
    // The list sorts its entries as text: card 100 comes before card 20.
    EXPECT_LT(userEntryText(user("X", "100", 0, 0, 0), UserSort::CardNumber, false),
              userEntryText(user("Y", "20", 0, 0, 0), UserSort::CardNumber, false));
}

TEST(UserListRules, ClockEntryTexts) {
    ClockRecord clock;
    clock.ClockName = "Door";
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    clock.IPAddress = "127.0.0.5";
    clock.HostName = "door.local";
    clock.CommPort = "3";
    clock.PhoneNumber = "5551234";
    // The connection letter chooses the address: N and g give the IP, D the host name, s "Comm"
    // plus the port, M the phone number, and an unknown letter gives an empty text.
    const std::pair<QString, QString> addresses[] = {
        {"N", "127.0.0.5"}, {"g", "127.0.0.5"}, {"D", "door.local"},
        {"s", "Comm3"},     {"M", "5551234"},   {"X", ""},
    };
    for (const auto& [letter, address] : addresses) {
        clock.ConnectionType = letter;
        EXPECT_EQ(clockAddressText(clock), address) << letter.toStdString();
    }
    clock.ConnectionType = "N";
    // Each sort puts its own key first and the other part in brackets.
    EXPECT_EQ(clockEntryText(clock, ClockSort::ClockName), "Door (127.0.0.5)");
    EXPECT_EQ(clockEntryText(clock, ClockSort::SiteClock), "1.2 (Door)");
    EXPECT_EQ(clockEntryText(clock, ClockSort::Address), "127.0.0.5 (Door)");
}

TEST(UserListRules, OnlyDigitCardsThatFitAreUserNumbers) {
    // Leading zeros are allowed ("0007" gives 7) and 2147483647 is the largest accepted. One more
    // overflows qint32 and gives no number, as do empty text, letters, signs, spaces and path
    // parts.
    const std::pair<QString, std::optional<qint32>> cases[] = {
        {"12", 12},         {"0007", 7},         {"2147483647", 2147483647},
        {"2147483648", {}}, {"99999999999", {}}, {"", {}},
        {"12a", {}},        {"../12", {}},       {"-5", {}},
        {" 12", {}},
    };
    for (const auto& [card, id] : cases)
        EXPECT_EQ(templateUserIdOf(card), id) << card.toStdString();
}

TEST(UserListRules, UserFilesAreThoseOfTheCardAndUnderscore) {
    const QStringList names{"112_0.tem", "12_0.tem", "12_1_ANSI378.tem", "12_ANSI378+.tem",
                            "120_0.tem", "12.tem",   "x12_0.tem"};
    // A file belongs to a card when its name starts with the card and an underscore, so 112, 120,
    // "12.tem" and x12 are left out.
    EXPECT_EQ(userTemplateFiles(names, "12"),
              (QStringList{"12_0.tem", "12_1_ANSI378.tem", "12_ANSI378+.tem"}));
    // An empty card matches nothing, even names that start with an underscore.
    EXPECT_TRUE(userTemplateFiles(names, "").isEmpty());
    // The card must match a whole leading part: "_0.tem" does not start with "a_", so nothing is
    // returned.
    EXPECT_TRUE(userTemplateFiles(QStringList{"a_0.tem", "_0.tem"}, "a").isEmpty());
}

TEST(UserListRules, AllForClocksLeavesDisabledClocksOut) {
    std::vector<ClockRecord> clocks(3);
    clocks[0].Enabled = true;
    clocks[2].Enabled = true;
    // Checking "all" sets Selected only on enabled clocks; clock 1 stays unchecked.
    checkEnabledClocks(clocks, true);
    EXPECT_TRUE(clocks[0].Selected);
    EXPECT_FALSE(clocks[1].Selected);
    EXPECT_TRUE(anyEnabledClockChecked(clocks));

    std::vector<ClockRecord> disabledOnly(2);
    checkEnabledClocks(disabledOnly, true);
    EXPECT_FALSE(anyEnabledClockChecked(disabledOnly));
    // A checked clock that is disabled does not count as an enabled clock checked.
    disabledOnly[0].Selected = true;
    EXPECT_FALSE(anyEnabledClockChecked(disabledOnly));
}

class UserTableLoadTest : public ::testing::Test {
protected:
    UserTableLoadTest() {
        QDir().mkpath(folder.filePath("data/BioImages"));
        // The load reads Employee.txt from the first import/export folder, which here is the
        // temporary data folder.
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
    }
    // Each row as card, name and plain template count, for example "12:Ann Lee:1".
    QStringList cards() const {
        QStringList result;
        for (const EmployeeRecord& row : app.EmployeeTable)
            result << row.CardId + ":" + row.Name + ":" + QString::number(row.ImageCount);
        return result;
    }
    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
};

TEST_F(UserTableLoadTest, ReadsTheDataFoldersEmployeeFileWithTemplateCounts) {
    folder.writeFile("data/Employee.txt", "****.****,12,Ann Lee\r\n0001.0002,30,Bo Chan\r\n");
    folder.writeFile("data/BioImages/12_0.tem", QByteArray(348, 'a'));
    folder.writeFile("data/BioImages/112_0.tem", QByteArray(348, 'a'));
    // Five stale rows before the load; the result has exactly the file's two, so the load replaces
    // the table rather than adding to it.
    app.EmployeeTable.resize(5);
    loadUserTable(app);
    // 112_0.tem does not count for card 12, and rows load unchecked.
    EXPECT_EQ(cards(), (QStringList{"12:Ann Lee:1", "30:Bo Chan:0"}));
    EXPECT_FALSE(app.EmployeeTable[0].Selected);
}

// KRONOS: the payroll list is converted into the program folder's Employee.txt and the list
// shows that file; the data folder's Employee.txt is neither read nor written.
TEST_F(UserTableLoadTest, KronosListIsConvertedAndReadInTheProgramFolder) {
    // With the first transfer format set to kronos, the list comes from TC-Employees.txt instead.
    app.settings.TransFileFormat[0] = "kronos";
    const QByteArray outside = "****.****,99,Someone Else\r\n";
    folder.writeFile("data/Employee.txt", outside);
    // The Id column becomes the card and First and Last join into the name.
    folder.writeFile("data/TC-Employees.txt", "Id,First,Last,Region\r\n12,Ann,Lee,North\r\n");
    loadUserTable(app);
    EXPECT_EQ(cards(), QStringList{"12:Ann Lee:0"});
    // The data folder's Employee.txt keeps its content, and the converted list goes to the program
    // folder.
    EXPECT_EQ(folder.readFile("data/Employee.txt"), outside);
    EXPECT_TRUE(folder.readFile("Employee.txt").contains(",12,Ann Lee"));
    // The conversion writes no enrolment configuration into the data folder.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("data/EnrollmentConf.txt")));
}

} // namespace
