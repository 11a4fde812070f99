#pragma once

#include <QJsonDocument>
#include <QSet>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_fixture.h"
#include "devices/r7/r7_poll.h"

namespace kl::test {

// The clock's downloads into the test's clocking store, and what the clock and the store hold
// after them.
class R7DownloadTest : public R7Test {
protected:
    bool download(bool clear) {
        devices::r7::R7Call downloading = call();
        QString url;
        lastDownload = {};
        const bool result = devices::r7::blnR7GetClockingsWithClear(clockings, downloading, url,
                                                                    clear, lastDownload);
        resultText = downloading.resultText;
        return result;
    }
    // The clock's result lines of the last download's counts.
    QStringList countLines() const {
        const std::optional<model::DownloadVerdict>& verdict = lastDownload.verdict;
        return verdict && verdict->counts ? device_common::clockingCountLines(*verdict->counts)
                                          : QStringList();
    }

    // The lines of the export file.
    QStringList exported() const {
        return QString::fromLatin1(exportedBytes()).split("\r\n", Qt::SkipEmptyParts);
    }

    // Each line of `lines` once: the export holds each clocking of the clock exactly once.
    static void expectEachOnce(const QStringList& lines, qsizetype count) {
        EXPECT_EQ(lines.size(), count);
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), count);
    }

    // A new installation's first download: no export and no pending record of a download before.
    void forgetEarlierDownloads() {
        QFile::remove(clockings.exportPath());
        QFile::remove(device_common::PendingRecord(clock).path());
        services.flags.StopRequested = false;
    }

    // The paths of the clockings requests of `method`, without the poll that reads the count.
    QStringList paths(const QString& method) const {
        QStringList found;
        for (const R7Request& request : sim->journal())
            if (request.method == method && request.path != "/API/Poll")
                found << request.path;
        return found;
    }

    // The IDs each clearing named, as JSON values.
    QList<QJsonArray> clearings() const {
        QList<QJsonArray> found;
        for (const R7Request& request : sim->journal())
            if (request.method == "DELETE")
                found << QJsonDocument::fromJson(request.body)["Clockings"].toArray();
        return found;
    }

    qsizetype clockingsLeft() {
        devices::r7::R7Call poll = call();
        QString url;
        model::R7PollResult result;
        EXPECT_TRUE(devices::r7::blnR7PollDevice(poll, url, result));
        return result.NumberOfClockings;
    }

    QString resultText;
    devices::r7::R7Download lastDownload;
};

} // namespace kl::test
