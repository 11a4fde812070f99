// An R7 page read as the clock wrote it, served as raw text by the simulator: a clocking holding
// what cannot be read as sent is kept in the reject file while the page goes on, a number keeps
// its own digits, a member's name is the name its escapes spell, and a long page is read in
// bounded memory.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_fixture.h"
#include "support/peak_memory.h"

namespace kl::test {
namespace {

using namespace devices::r7;

// A clocking's JSON text, its card and first level as JSON values written out.
QByteArray clocking(const QByteArray& id, const QByteArray& card,
                    const QByteArray& level1 = "\"\"") {
    return "{\"ID\":\"" + id + "\",\"Direction\":\"I\",\"CardID\":" + card +
           ",\"DateTime\":\"2022-03-05T14:07:09\",\"Level1\":" + level1 + "}";
}

class R7PageTextTest : public R7Test {
protected:
    // Starts the clock answering its first GET /API/Clockings with `page` as it stands, and
    // 410 after it, its poll counting `count` clockings.
    void serveOnce(const QByteArray& page, int count) {
        const QString path = folder.filePath("page.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(page), page.size());
        file.close();
        startClock({{"poll", QJsonObject{{"numberOfClockings", count}}},
                    {"faults", QJsonObject{{"GET /API/Clockings",
                                            QJsonObject{{"bodyFile", path}, {"times", 1}}}}}});
    }

    // Starts the clock holding `clockings`, each a clocking's JSON text as the clock writes it.
    void hold(const QList<QByteArray>& clockings) {
        const QString path = folder.filePath("clockings.jsonl");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QByteArray& text : clockings)
            ASSERT_EQ(file.write(text + "\n"), text.size() + 1);
        file.close();
        startClock({{"clockingsFile", path}});
    }

    // A program folder as a first run leaves it, the clock asked for pages of `pageSize`.
    void firstRunPagingBy(const QString& pageSize) {
        services.settings.PaginationSize = pageSize;
        for (const QString& name : QDir(folder.path()).entryList({"PendingClockings_*"}))
            QFile::remove(folder.filePath(name));
        for (const QString& path : {clockings.exportPath(), clockings.rejectPath()})
            QFile::remove(path);
    }

    // Downloads with clearing; the result text.
    QString download() {
        R7Call downloading = call();
        QString url;
        R7Download done;
        EXPECT_TRUE(blnR7GetClockingsWithClear(clockings, downloading, url, true, done))
            << downloading.resultText.toStdString();
        return downloading.resultText;
    }

    static QStringList lines(const QString& path) {
        return QString::fromLatin1(fileBytes(path)).split("\r\n", Qt::SkipEmptyParts);
    }

    // The bodies of the clearings, in order.
    QByteArrayList deleteBodies() const {
        QByteArrayList bodies;
        for (const R7Request& request : sim->journal())
            if (request.method == "DELETE")
                bodies << request.body;
        return bodies;
    }

    // The IDs the clearings named, in order.
    QStringList clearedIds() const {
        QStringList ids;
        for (const R7Request& request : sim->journal())
            if (request.method == "DELETE")
                for (const QJsonValue& entry :
                     QJsonDocument::fromJson(request.body)["Clockings"].toArray())
                    ids << entry["ID"].toString();
        return ids;
    }
};

// A clocking holding an escape that is no character, bytes that are not UTF-8 or a number no
// double holds goes to the reject file with its reason; its neighbours go to payroll, and the
// clock is cleared of the whole page.
TEST_F(R7PageTextTest, AnOddClockingGoesToTheRejectFileAndThePageGoesOn) {
    const struct {
        QByteArray id;
        QByteArray card;
        QByteArray level1;
        QString reason; // empty for a clocking that goes to payroll
    } clockingsServed[] = {
        {"c1", "\"1001\"", "\"\"", ""},
        {"c2", "\"\\ud800\"", "\"\"",
         "the clocking holds a text with an escape that is no character"},
        {"c3", "\"1003\"", "\"J\xff\"", "the clocking holds a text with bytes that are not UTF-8"},
        {"c4", "9" + QByteArray(9'999, '0'), "\"\"",
         "the clocking holds a number beyond a double (10000 characters)"},
        {"c5", "\"1005\"", "\"\"", ""},
    };
    QByteArray page = "{\"Clockings\":[";
    QStringList rejectReasons;
    for (const auto& c : clockingsServed) {
        page += clocking(c.id, c.card, c.level1) + ",";
        if (!c.reason.isEmpty())
            rejectReasons << c.reason;
    }
    page.chop(1);
    ASSERT_NO_FATAL_FAILURE(serveOnce(page + "]}", 5));

    EXPECT_TRUE(download().startsWith("Download Complete, 2 clockings saved"));
    EXPECT_EQ(lines(clockings.exportPath()),
              QStringList({"0001.0002,I,1001,05/03/2022,14:07:09,,,,,,",
                           "0001.0002,I,1005,05/03/2022,14:07:09,,,,,,"}));
    const QStringList rejected = lines(clockings.rejectPath());
    ASSERT_EQ(rejected.size(), rejectReasons.size());
    for (qsizetype i = 0; i < rejected.size(); ++i)
        EXPECT_TRUE(rejected[i].contains(rejectReasons[i])) << rejected[i].toStdString();
    EXPECT_EQ(clearedIds(), QStringList({"c1", "c2", "c3", "c4", "c5"}));
}

// A clocking whose ID holds an escape that is no character is cleared by its ID as the clock
// wrote it; one whose ID holds bytes that are not UTF-8, which no JSON body can name, stays on
// the clock, kept aside once and said on every download, and blocks no download, whether it
// fills a page or not.
TEST_F(R7PageTextTest, AClockingWithAnOddIdIsClearedAsWrittenOrSaidLeft) {
    for (const QString pageSize : {"1", "50"}) {
        SCOPED_TRACE(pageSize.toStdString());
        firstRunPagingBy(pageSize);
        ASSERT_NO_FATAL_FAILURE(
            hold({clocking("x\xff", "\"1000\""), clocking("c1", "\"1001\""),
                  clocking("o\\ud800", "\"1002\""), clocking("c4", "\"1004\"")}));
        const QString left = "1 clocking whose ID no clear can name left on the clock";
        const QString first = download();
        EXPECT_TRUE(first.startsWith("Download Complete, 2 clockings saved"))
            << first.toStdString();
        EXPECT_TRUE(first.contains(left)) << first.toStdString();
        const QByteArrayList deletes = deleteBodies();
        EXPECT_TRUE(deletes.join().contains(R"({"ID":"o\ud800"})")) << deletes.join().data();
        EXPECT_FALSE(deletes.join().contains("x")) << deletes.join().data();
        const QString second = download();
        EXPECT_TRUE(second.startsWith("Download Complete, 0 clockings saved"))
            << second.toStdString();
        EXPECT_TRUE(second.contains(left)) << second.toStdString();
        // The clock holds the clocking no clear can name alone: nothing more to clear.
        EXPECT_EQ(deleteBodies(), deletes);

        EXPECT_EQ(lines(clockings.exportPath()),
                  QStringList({"0001.0002,I,1001,05/03/2022,14:07:09,,,,,,",
                               "0001.0002,I,1004,05/03/2022,14:07:09,,,,,,"}));
        const QStringList rejected = lines(clockings.rejectPath());
        ASSERT_EQ(rejected.size(), 2);
        EXPECT_TRUE(rejected[0].contains("bytes that are not UTF-8")) << rejected[0].toStdString();
        EXPECT_TRUE(rejected[1].contains("an escape that is no character"))
            << rejected[1].toStdString();
    }
}

// A clocking without an "ID", one whose ID is empty, and a page element that is no object are
// each kept in the reject file once, with its reason, and left on the clock: no clear names
// them ("" least of all), every download says so, and the clockings beside them are saved
// and cleared, whether the one left fills a page or not.
TEST_F(R7PageTextTest, WhatNoClearCanNameIsKeptAsideOnceAndLeftOnTheClock) {
    const struct {
        QByteArray text;
        QString reason;
    } cases[] = {
        {R"({"Direction":"I","CardID":"1000","DateTime":"2022-03-05T14:07:09"})",
         "the clocking has no ID a clear can name"},
        {clocking("", "\"1000\""), "the clocking has no ID a clear can name"},
        {"42", "the clocking is not a JSON object"},
        {R"(["x"])", "the clocking is not a JSON object"},
    };
    for (const auto& c : cases) {
        for (const QString pageSize : {"1", "50"}) {
            SCOPED_TRACE((c.text + " a page of " + pageSize.toLatin1()).toStdString());
            firstRunPagingBy(pageSize);
            ASSERT_NO_FATAL_FAILURE(
                hold({c.text, clocking("c1", "\"1001\""), clocking("c4", "\"1004\"")}));
            const QString first = download();
            EXPECT_TRUE(first.startsWith("Download Complete, 2 clockings saved"))
                << first.toStdString();
            const QString second = download();
            EXPECT_TRUE(second.startsWith("Download Complete, 0 clockings saved"))
                << second.toStdString();
            for (const QString& said : {first, second})
                EXPECT_TRUE(
                    said.contains("1 clocking whose ID no clear can name left on the clock"))
                    << said.toStdString();
            EXPECT_EQ(clearedIds(), QStringList({"c1", "c4"}));
            EXPECT_EQ(lines(clockings.exportPath()),
                      QStringList({"0001.0002,I,1001,05/03/2022,14:07:09,,,,,,",
                                   "0001.0002,I,1004,05/03/2022,14:07:09,,,,,,"}));
            const QStringList rejected = lines(clockings.rejectPath());
            ASSERT_EQ(rejected.size(), 1);
            EXPECT_TRUE(rejected[0].contains(c.reason)) << rejected[0].toStdString();
        }
    }
}

// Clockings alike but for the bytes or escapes that cannot be read as sent are two clockings,
// each kept in the reject file, though each of their odd values reads as U+FFFD.
TEST_F(R7PageTextTest, OddClockingsApartOnlyInTheirOddValuesAreEachKeptAside) {
    ASSERT_NO_FATAL_FAILURE(serveOnce("{\"Clockings\":[" + clocking("c1", "\"1001\"", "\"J\xff\"") +
                                          "," + clocking("c1", "\"1001\"", "\"J\xfe\"") + "," +
                                          clocking("c1", "\"1001\"", "\"J\\ud800\"") + "," +
                                          clocking("c1", "\"1001\"", "\"J\\udbff\"") + "," +
                                          clocking("c1", "\"1001\"", "\"J\xff\"") + "]}",
                                      5));
    EXPECT_TRUE(download().startsWith("Download Complete, 0 clockings saved"));
    // The last, alike in every byte to the first, is the first listed again in the same page:
    // kept aside as such a repeat is.
    EXPECT_EQ(lines(clockings.rejectPath()).size(), 5);
}

// A number the clock sends where a text goes reaches payroll as the clock wrote it (an integer
// in exponent form as its digits), and names written with escapes are the names they spell.
TEST_F(R7PageTextTest, NumbersKeepTheirOwnDigitsAndEscapedNamesAreTheirNames) {
    ASSERT_NO_FATAL_FAILURE(
        serveOnce(R"({"\u0043lockings":[{"ID":17,"Direction":"I","Card\u0049D":1e3,)"
                  R"("DateTime":"2022-03-05T14:07:09","Level1":1.50,"Level2":-0,"Level3":2.5E1,)"
                  R"("\u004cevel4":1e-3}]})",
                  1));
    EXPECT_TRUE(download().startsWith("Download Complete, 1 clocking"));
    EXPECT_EQ(lines(clockings.exportPath()),
              QStringList({"0001.0002,I,1000,05/03/2022,14:07:09,,1.50,-0,25,1e-3,"}));
    EXPECT_EQ(clearedIds(), QStringList({"17"}));
}

// A page under the answer's bound whose first clocking carries an array of 30,000,000 zeros
// is read, its clockings saved, in a few hundred MB at most.
TEST_F(R7PageTextTest, ALongPageIsReadInBoundedMemory) {
    constexpr qsizetype Zeros = 30'000'000;
    {
        QByteArray pad(2 * Zeros + 1, ',');
        pad[0] = '[';
        for (qsizetype i = 1; i < pad.size(); i += 2)
            pad[i] = '0';
        pad[pad.size() - 1] = ']';
        QByteArray first = clocking("c1", "\"1001\"");
        first.insert(first.size() - 1, ",\"Pad\":" + pad);
        ASSERT_NO_FATAL_FAILURE(
            serveOnce("{\"Clockings\":[" + first + "," + clocking("c2", "\"1002\"") + "]}", 2));
    }
    ASSERT_TRUE(resetPeak());
    EXPECT_TRUE(download().startsWith("Download Complete, 2 clockings saved"));
    const qint64 peak = peakMiB();
    std::printf("peak memory of the 60 MB page's download: %lld MiB\n",
                static_cast<long long>(peak));
    EXPECT_LT(peak, 400);
    EXPECT_EQ(lines(clockings.exportPath()).size(), 2);
    EXPECT_EQ(clearedIds(), QStringList({"c1", "c2"}));
}

} // namespace
} // namespace kl::test
