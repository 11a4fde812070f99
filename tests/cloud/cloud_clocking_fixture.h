#pragma once

// The cloud dispatcher with an export slot and a served clock, for the tests of its clocking
// transfers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "cloud/cloud_fixture.h"
#include "cloud/cloud_upload_queue.h"
#include "model/command_code.h"
#include "platform/journal/append_transaction.h"
#include "support/generous_wait.h"
#include "support/held_file.h"
#include "support/own_tmpfs.h"
#include "support/pinned_clock.h"
#include "support/planted_files.h"
#include "support/test_seed.h"

namespace kl::test {

using namespace Qt::StringLiterals;

// Clockings 1 to `count` of card n at one time, as the older version-2 list names them (by
// time stamp "T<n>") and as version 1 does (by Id n).
inline QStringList versionTwoClockings(int count) {
    QStringList clockings;
    for (int n = 1; n <= count; ++n)
        clockings << uR"({"TimeStampID": "T%1", "CardNumber": "%1", "Direction": "I",)"
                     uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
    return clockings;
}

inline QStringList versionOneClockings(int count) {
    QStringList clockings;
    for (int n = 1; n <= count; ++n)
        clockings << uR"({"Id": %1, "CardNumber": "%1", "Direction": "I",)"
                     uR"( "Date": "2025-01-14", "Time": "08:00:00"})"_s.arg(n);
    return clockings;
}

// The cloud dispatcher with an export slot ("TXT" into the data folder) and the served clock
// 0001.0002, so downloaded clockings have somewhere to go.
class CloudClockingTransfer : public kl::test::CloudFixture {
protected:
    CloudClockingTransfer() {
        for (int slot = 0; slot < kl::model::ExportSlotCount; ++slot)
            family.settings.TransFileFormat[slot] = u"-"_s;
        QDir().mkpath(dataFolder());
        family.settings.ClockImportExportDir[0] = dataFolder();
        family.settings.TransFileFormat[0] = u"TXT"_s;
        kl::model::ClockRecord clock;
        clock.SiteNumber = u"1"_s;
        clock.ClockNumber = u"2"_s;
        clock.ClockName = u"Cloud"_s;
        clocks.push_back(clock);
    }

    QString dataFolder() const { return folder.filePath(u"data"_s); }
    // A download from a service of its own starts from nothing saved: the export files and the
    // record of clockings saved from the clock go, since a new simulator names its clockings
    // as the last one did.
    void startAfresh() const {
        QFile::remove(clockings.exportPath());
        QFile::remove(dataFolder() + u"/TransactionsFromCloud.txt"_s);
        for (const QString& name : QDir(folder.path()).entryList({u"PendingClockings_*"_s}))
            QFile::remove(folder.filePath(name));
    }
    // Each exported line once, and `count` of them.
    void expectEachLineExportedOnce(qsizetype count) const {
        QStringList lines = exportedLines();
        EXPECT_EQ(lines.size(), count);
        lines.removeDuplicates();
        EXPECT_EQ(lines.size(), count);
    }
    QByteArray dataFile(const QString& name) const { return folder.readFile(u"data/"_s + name); }
    // The lines the downloads saved.
    QStringList exportedLines() const { return clockings.exportedLines(); }
    QStringList requestLines(const QString& method, const QString& pathEnd) const {
        QStringList lines;
        for (const kl::test::CloudSimRequest& request : sim.requestsTo(method, pathEnd))
            lines << request.body;
        return lines;
    }
    // The service holds `count` clockings, each of another card: none came twice.
    void expectEachCardUploadedOnce(qsizetype count) const {
        const QJsonArray uploaded = sim.state()["uploaded"].toArray();
        ASSERT_EQ(uploaded.size(), count);
        QSet<QString> cards;
        for (const QJsonValue& entry : uploaded)
            cards.insert(entry.toObject()["CardNumber"].toString());
        EXPECT_EQ(cards.size(), count);
    }
    qsizetype unprocessedOnSim() const { return sim.state()["unprocessedCount"].toInt(); }
    // Runs `command` in `connection` and `apiMode` against `caseSim`, started with `scenario`;
    // false when it failed.
    bool runAgainst(kl::test::CloudSim& caseSim, const QString& scenario, const QString& connection,
                    const QString& apiMode, kl::model::CommandCode command) {
        if (!caseSim.start(scenario.toUtf8())) {
            ADD_FAILURE() << caseSim.failure().toStdString();
            return false;
        }
        link.APIEndPointURL = caseSim.baseUrl();
        link.ConnectionType = connection;
        link.APIMode = apiMode;
        result.clear();
        return run(command);
    }
    // The number of requests to `path` the simulator `peer` has logged.
    static qsizetype requestsTo(const kl::test::CloudSim& peer, const QString& path) {
        const QList<kl::test::CloudSimRequest> logged = peer.requests();
        return std::count_if(logged.begin(), logged.end(),
                             [&](const kl::test::CloudSimRequest& r) { return r.path == path; });
    }

    // Runs `command` with STOP pressed once `peer` has logged `count` requests to `path`; the
    // requests have the generous bound, so only STOP ends one the simulator holds back. How
    // long the run went on after STOP goes to stopToEndMs (-1 when it ended before).
    bool runStoppedAt(kl::model::CommandCode command, const kl::test::CloudSim& peer,
                      const QString& path, qsizetype count) {
        kl::cloud::TempovantCloudApi patient{family.services(),
                                             peers(),
                                             {kl::test::GenerousWait, kl::test::GenerousWait},
                                             &clockings};
        QElapsedTimer sinceStop;
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (!family.flags.StopRequested && requestsTo(peer, path) >= count) {
                family.flags.StopRequested = true;
                sinceStop.start();
            }
        });
        stop.start(10);
        const bool succeeded = runOn(patient, command);
        stopToEndMs = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        family.flags.StopRequested = false;
        return succeeded;
    }
    qint64 stopToEndMs = -1;

    // A queue of `count` clockings, cards 1000 and on.
    static QByteArray queueLines(int count) {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,\r\n"_s.arg(1000 + i).toLatin1();
        return lines;
    }
};

} // namespace kl::test
