// A ZKTeco clock holding records alike in every field (a double scan the clock stored): each is
// a clocking of its own, reaches payroll once, and is never written again by a download that
// meets it once more on a clock not cleared.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "zk_branch_fixture.h"

namespace kl::test {
namespace {

constexpr int Users = 1500;

// Each of `Users` users' clocking twice, the copies a whole list apart.
QString everyRecordTwice() {
    QStringList records;
    for (int copy = 0; copy < 2; ++copy) {
        for (int user = 1; user <= Users; ++user)
            records << QString(R"({"user": "%1", "time": "2022-03-05 08:00:00"})").arg(user);
    }
    return records.join(", ");
}

// Every copy reaches the export once, whether the first clear empties the clock or the clock
// keeps what it was told to clear, or refuses the clear, and is downloaded again.
TEST_F(ZkBranch, RecordsAlikeInEveryFieldAreEachAClockingSavedOnce) {
    struct Case {
        const char* name;
        QString knobs;
        QStringList messages;
    };
    const QString saved = QString("%1 clockings saved").arg(2 * Users);
    const QString savedBefore = QString("%1 clockings left out as saved before").arg(2 * Users);
    const QList<Case> cases = {
        {"cleared", {}, {saved, "Success", "0 clockings saved", "Success"}},
        {"kept after its clear",
         R"("clearKeepsRecords": true)",
         {saved, "FAILED!", savedBefore, "0 clockings saved", "FAILED!"}},
        {"clear refused once",
         R"("clearFailsAt": 1)",
         {saved, "FAILED!", savedBefore, "0 clockings saved", "Success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_TRUE(startClock(everyRecordTwice(), c.knobs));
        dispatch(7);
        dispatch(7);
        EXPECT_EQ(resultMessages(), c.messages);
        const QString text = exported();
        EXPECT_EQ(text.count("\r\n"), 2 * Users);
        for (const int user : {1, Users / 2, Users})
            EXPECT_EQ(text.count(QString(",%1,05/03/2022,").arg(user)), 2) << user;
    }
}

// A pending record of the earliest form names one of two records alike: that version saved the
// first alone, so the second is saved now, once.
TEST_F(ZkBranch, ThePendingRecordOfTheEarliestFormNamesOnlyTheFirstOfRecordsAlike) {
    folder.writeFile(QFileInfo(device_common::PendingRecord(clockRecord).path()).fileName(),
                     "1234|05/03/2022 08:01:02\n");
    ASSERT_TRUE(startClock(QString(OneRecord) + ", " + OneRecord));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    EXPECT_EQ(resultMessages(),
              QStringList({"1 clocking left out as saved before", "1 clocking saved", "Success"}));
}

} // namespace
} // namespace kl::test
