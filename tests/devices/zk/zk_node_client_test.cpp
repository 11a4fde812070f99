// node-zklib, the most used open client of these clocks, run as a black box against our
// simulator: what it reads must be the scenario's records, so the simulator speaks what real
// clients expect.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>

#include "support/generous_wait.h"
#include "vf_series_sim.h"

namespace kl::test {
namespace {

TEST(NodeZklib, ReadsTheSimulatorsRecordsAtTheDevicesPace) {
    const QString modules = QStringLiteral(KL_PEERS_DIR "/node_modules");
    ASSERT_TRUE(QFileInfo::exists(modules + "/node-zklib"))
        << "node-zklib is missing from " << modules.toStdString()
        << ": scripts/install-deps --tests installs it";
    VfSeriesSim sim;
    // Enough records for an answer in several paced pieces.
    ASSERT_TRUE(sim.start(R"({"clocks": [{"generatedRecords": 60}]})"))
        << sim.errorText().toStdString();
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NODE_PATH", modules);
    environment.insert("TZ", "UTC");
    node.setProcessEnvironment(environment);
    node.start("node", {KL_PEER_SCRIPTS_DIR "/zk_read_attendance.js", "127.0.0.1",
                        QString::number(sim.port())});
    ASSERT_TRUE(node.waitForFinished(kl::test::GenerousWaitMs));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QList<QByteArray> output = node.readAllStandardOutput().trimmed().split('\n');
    const QJsonArray records = QJsonDocument::fromJson(output.last()).array();
    ASSERT_EQ(records.size(), 60);
    for (int i = 0; i < 60; ++i) {
        const QJsonObject record = records[i].toObject();
        EXPECT_EQ(record["user"].toString(), QString::number(i + 1));
        EXPECT_EQ(QDateTime::fromString(record["time"].toString(), Qt::ISODate),
                  QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2), QTimeZone::utc()).addSecs(i));
    }
    EXPECT_EQ(sim.codes().first(), 1000);
    EXPECT_EQ(sim.codes().last(), 1001);
}

} // namespace
} // namespace kl::test
