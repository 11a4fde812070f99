/*
 * Tests the cloud push mode of the clockings loader against CloudSim, a local HTTPS simulator that
 * records each request. The fixture sets the worker up for cloud push with logging on, and
 * startSim starts a fresh simulator and restarts the load-clockings machine. stepUntil then drives
 * the machine until a condition holds. Data goes from the queue file through the work file to
 * pushes recorded by the simulator. The tests check the XML sent, which answers count as
 * confirmation, batching, stopping, and refusal to send without usable settings.
 */
#include "external_db/cloud_push.h"

#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "cloud/cloud_sim.h"
#include "external_db/external_db_worker.h"
#include "external_db/work_files.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A work-file line of clock SN-1 for `card` at 08:`minute` on 25/12/2020.
QByteArray clockingLine(int card, int minute, const QByteArray& costing1 = {}) {
    // For example, card 123 at minute 5 gives "SN-1,I,123,25/12/2020,08:05:00,,<costing1>,,,\r\n",
    // a line of ten fields.
    return "SN-1,I," + QByteArray::number(card) +
           ",25/12/2020,08:" + QByteArray::number(minute).rightJustified(2, '0') + ":00,," +
           costing1 + ",,,\r\n";
}

// The worker in the cloud push mode, pointed at the cloud simulator once a test starts it.
class CloudPush : public ::testing::Test {
protected:
    // Audit and error logging are on, so allLogs has text in which to look for the secret. The
    // import folder is m_data, apart from the program folder, and the rejected-lines file is
    // written there.
    CloudPush() {
        m_app.settings.AuditLogEnabled = true;
        m_app.settings.LogGeneralErrors = true;
        m_app.settings.ClockImportExportDir[0] = m_data.path();
        model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
        s.Enabled = true;
        s.ConnectionType = u"Tempovant Cloud (Push)"_s;
        s.DBAppLogEnabled = true;
        s.LogDataBaseTransactions = true;
        s.ConsumerKey = u"CK"_s;
        // The secret holds '&' and '=', so its URL-encoded form differs from its text and both can
        // be searched for separately.
        s.ConsumerSecrete = u"C&S=1"_s;
    }
    bool startSim(const QByteArray& scenario = R"({"consumerSecret": "C&S=1"})") {
        // One simulator at a time: each one points the program's trust at its own CA.
        m_sim.reset();
        m_sim = std::make_unique<test::CloudSim>();
        if (!m_sim->start(scenario)) {
            ADD_FAILURE() << m_sim->failure().toStdString();
            return false;
        }
        // The endpoint is set only after the simulator is listening. The restart makes every case
        // begin from the machine's start state.
        m_app.ExtDbSettings.APIEndPointURL = m_sim->baseUrl();
        m_worker.loadClockings().restart();
        return true;
    }
    // Stops as soon as `done` holds or after maxSteps steps, and fails nothing by itself, so
    // callers assert the outcome afterwards.
    void stepUntil(const std::function<bool()>& done, int maxSteps = 40) {
        for (int i = 0; i < maxSteps && !done(); ++i)
            m_worker.loadClockings().subLoadClockingsStateMachine();
    }
    // Only requests to the push page count, and requests to other paths are left out.
    QList<test::CloudSimRequest> pushes() const {
        QList<test::CloudSimRequest> found;
        for (const test::CloudSimRequest& request : m_sim->requests())
            if (request.path == u"/StaffClockingRecords.aspx"_s)
                found << request;
        return found;
    }
    QByteArray workFile() const {
        QFile file(workFilePath());
        // "<missing>" keeps a missing work file distinct from an empty one in comparisons.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Every log the program wrote, joined.
    QString allLogs() const {
        QString text;
        QDirIterator it(m_folder.filePath(u"Logs"_s), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLatin1(file.readAll());
        }
        return text;
    }

    test::TempProgramFolder m_folder;
    QTemporaryDir m_data;
    // A pinned clock lets a test move time forward with advance() to pass the retry wait without
    // sleeping.
    test::PinnedClock m_clock{QDateTime(QDate(2025, 1, 15), QTime(14, 5))};
    std::unique_ptr<test::CloudSim> m_sim;
    state::AppContext m_app;
    // Declared after m_app, so it is built after the settings it is given and destroyed before
    // them.
    ExternalDbWorker m_worker{m_app};
};

TEST_F(CloudPush, OneClockingTravelsAsAFifteenLineDocument) {
    ASSERT_TRUE(startSim());
    m_folder.writeFile(u"DB_Transactions.txt"_s, clockingLine(123, 30));

    // Done once the work file is gone and at least one push has been recorded.
    stepUntil([&] { return !QFile::exists(workFilePath()) && !pushes().isEmpty(); });

    ASSERT_EQ(pushes().size(), 1);
    const QString document = pushes()[0].param;
    EXPECT_EQ(document, u"<Transactions>\r\n<Transaction>\r\n<SerialNumber>SN-1</SerialNumber>\r\n"
                        "<Direction>I</Direction>\r\n<CardNumber>123</CardNumber>\r\n"
                        "<Date>25/12/2020</Date>\r\n<Time>08:30</Time>\r\n"
                        "<Department></Department>\r\n<Costing1></Costing1>\r\n"
                        "<Costing2></Costing2>\r\n<Costing3></Costing3>\r\n"
                        "<Costing4></Costing4>\r\n<Costing5></Costing5>\r\n"
                        "</Transaction>\r\n</Transactions>"_s);
    // Fifteen lines: two opening tags, eleven field elements and two closing tags. The date stays
    // dd/mm/yyyy and the time loses its seconds.
    EXPECT_EQ(document.split(u"\r\n"_s).size(), 15);
    EXPECT_FALSE(QFile::exists(workFilePath()));
    EXPECT_TRUE(m_app.ExtDbSettings.Connected);
    // The secret went encoded in the query and into no log.
    EXPECT_TRUE(pushes()[0].query.contains(u"ConsumerSecrete=C%26S%3D1"_s));
    EXPECT_FALSE(allLogs().contains(u"C&S=1"_s));
    EXPECT_FALSE(allLogs().contains(u"C%26S%3D1"_s));
}

// Any 2xx answer with text that is no not-found page takes the clockings, whatever else the
// text says: the work file goes.
TEST_F(CloudPush, AnAnswerWithTextTakesTheClockings) {
    struct Case {
        const char* name;
        QByteArray scenario;
    };
    const Case cases[] = {
        {"plain OK", R"({"consumerSecret": "C&S=1", "pushReply": "OK"})"},
        {"JSON object", R"({"consumerSecret": "C&S=1", "pushReply": {"Saved": 1}})"},
        {"202", R"({"consumerSecret": "C&S=1", "faults": [{"path": "/StaffClockingRecords.aspx",)"
                R"( "status": 202, "body": " Accepted "}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new simulator with an empty request list, so exactly one push is
        // expected per case.
        ASSERT_TRUE(startSim(c.scenario));
        m_folder.writeFile(u"DB_Transactions.txt"_s, clockingLine(123, 30));
        stepUntil([&] { return !QFile::exists(workFilePath()) && !pushes().isEmpty(); });
        EXPECT_EQ(pushes().size(), 1);
        EXPECT_FALSE(QFile::exists(workFilePath()));
    }
}

TEST_F(CloudPush, AnAnswerThatIsNoConfirmationKeepsTheWorkFile) {
    struct Case {
        const char* name;
        QByteArray fault;
    };
    // Not-found texts count as no confirmation even under status 200. Status 500 does too, even
    // when the body says OK, and so do an empty or blank body. The same holds for a body that
    // echoes the query with the encoded secret.
    const Case cases[] = {
        {"page not found", R"({"status": 200, "body": "page not found"})"},
        {"record not found", R"({"status": 200, "body": "Record Not Found"})"},
        {"error page", R"({"status": 500, "body": "<html>Server Error</html>"})"},
        {"error with OK", R"({"status": 500, "body": "OK"})"},
        {"empty answer", R"({"status": 200, "emptyBody": true})"},
        {"blank answer", R"({"status": 200, "body": " \r\n "})"},
        {"the address echoed",
         R"({"status": 200, "body": "NOT FOUND ?ConsumerSecrete=C%26S%3D1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Splices the fault's keys, without their outer braces, into one fault on the push page
        // with "times": 1, so only the first push fails. For example, {"status": 200, "emptyBody":
        // true} contributes "status": 200, "emptyBody": true.
        ASSERT_TRUE(startSim(R"({"consumerSecret": "C&S=1", "faults": [{"path": )"
                             R"("/StaffClockingRecords.aspx", "times": 1, )" +
                             c.fault.mid(1, c.fault.size() - 2) + "}]}"));
        const QByteArray queue = clockingLine(123, 30);
        m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
        stepUntil([&] { return pushes().size() == 1; });
        // One more step after the failed push, and the work file must still hold the clocking byte
        // for byte.
        m_worker.loadClockings().subLoadClockingsStateMachine();
        EXPECT_EQ(workFile(), queue);

        // The next try, after the retry wait, sends the same clocking once more.
        m_clock.advance(11s);
        stepUntil([&] { return !QFile::exists(workFilePath()); });
        ASSERT_EQ(pushes().size(), 2);
        EXPECT_EQ(pushes()[1].param, pushes()[0].param);
    }
    // The echoed answer is logged with the secret shown as ****, and its encoded form appears
    // nowhere in the logs.
    EXPECT_TRUE(
        allLogs().contains(u"did not confirm the clockings: NOT FOUND ?ConsumerSecrete=****"_s));
    EXPECT_FALSE(allLogs().contains(u"C%26S%3D1"_s));
}

TEST_F(CloudPush, BatchesAreBoundedAndAStopKeepsOnlyWhatWasNotPushed) {
    ASSERT_TRUE(startSim());
    // The first line is no clocking. The second holds a costing with every character that XML must
    // escape.
    QByteArray queue = "not a clocking\r\n" + clockingLine(1000, 0, "O'Brien & <Sons> \"Ltd\"");
    QByteArray unpushed;
    // Forty-five clockings, cards 1000 to 1044. Those at index MaxPushBatch or above make up the
    // lines that should stay after the first push.
    for (int i = 1; i < 45; ++i) {
        queue += clockingLine(1000 + i, i);
        if (i >= static_cast<int>(MaxPushBatch))
            unpushed += clockingLine(1000 + i, i);
    }
    m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
    stepUntil([&] { return pushes().size() == 1; });
    // After the first push, the work file keeps the unparsed line and exactly the clockings not
    // yet sent.
    EXPECT_EQ(workFile(), "not a clocking\r\n" + unpushed);
    EXPECT_TRUE(pushes()[0].param.contains(
        u"<Costing1>O&apos;Brien &amp; &lt;Sons&gt; &quot;Ltd&quot;</Costing1>"_s));

    // Stop state 1 asks the machine to stop and 2 is its answer once stopped. The stop must not
    // change the work file.
    m_app.ExtDbSettings.LoadClockingsStopState = 1;
    stepUntil([&] { return m_app.ExtDbSettings.LoadClockingsStopState == 2; });
    EXPECT_EQ(workFile(), "not a clocking\r\n" + unpushed);

    // Clearing the stop and restarting resumes from the remaining work file. Sixty steps leave
    // room for the further batches.
    m_app.ExtDbSettings.LoadClockingsStopState = 0;
    m_worker.loadClockings().restart();
    stepUntil([&] { return !QFile::exists(workFilePath()); }, 60);
    QStringList sizes;
    QString all;
    for (const test::CloudSimRequest& push : pushes()) {
        sizes << QString::number(push.param.count(u"<Transaction>"_s));
        all += push.param;
    }
    // Batches of 20, 20 and 5 together carry all 45 clockings.
    EXPECT_EQ(sizes, (QStringList{u"20"_s, u"20"_s, u"5"_s}));
    // Each card appears exactly once across all pushes, so no clocking was sent twice.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(all.count(u"<CardNumber>"_s + QString::number(1000 + i) + u"</"_s), 1) << i;
    QFile rejected(m_data.filePath(u"Rejected_Transactions.txt"_s));
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly));
    // The line that is no clocking ends up in Rejected_Transactions.txt in the import folder.
    EXPECT_TRUE(rejected.readAll().contains("not a clocking"));
}

TEST_F(CloudPush, NothingIsSentWithoutUsableSettingsOrAKnownTenant) {
    struct Case {
        const char* name;
        QString secret;
        bool https;
        bool asksTheService;
    };
    // The placeholder secret and a plain-http address stop the worker before any request. A wrong
    // secret reaches the service but still yields no push.
    const Case cases[] = {
        {"placeholder secret", ConsumerSecretPlaceholder, true, false},
        {"plain http", u"C&S=1"_s, false, false},
        {"unknown tenant", u"wrong"_s, true, true},
    };
    ASSERT_TRUE(startSim());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are counted before each case, so a case is judged only by what it caused.
        const qsizetype before = m_sim->requests().size();
        m_app.ExtDbSettings.ConsumerSecrete = c.secret;
        if (!c.https)
            m_app.ExtDbSettings.APIEndPointURL.replace(u"https:"_s, u"http:"_s);
        const QByteArray queue = clockingLine(123, 30);
        m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
        m_worker.loadClockings().restart();
        // Exactly three steps, since the condition never holds.
        stepUntil([] { return false; }, 3);
        EXPECT_EQ(m_sim->requests().size() > before, c.asksTheService);
        EXPECT_TRUE(pushes().isEmpty());
        EXPECT_FALSE(m_app.ExtDbSettings.Connected);
        // Restores the https address and removes any work file before the next case.
        m_app.ExtDbSettings.APIEndPointURL = m_sim->baseUrl();
        QFile::remove(workFilePath());
    }
}

} // namespace
} // namespace kl::external_db
