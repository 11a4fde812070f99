/*
 * Feeds the program's byte readers with random and mangled input while the sanitizers watch for
 * reads past buffers and overflows. Each test builds an Inputs stream from a few valid samples and
 * runs many rounds. A round passes one input through a reader's calls and mostly ignores the
 * results, so a test fails only when the sanitizer stops it or when an explicit check fails. Two
 * tests also check exact results: the settings text round trip, and dates whose numbers overflow.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include <QByteArray>

#include "devices/zk/zk_packet.h"
#include "devices/zk/zk_records.h"
#include "export/clocking_line.h"
#include "legacy/link/reply_assembler.h"
#include "platform/json/json_document.h"
#include "platform/profile_text.h"
#include "platform/secret_mask.h"
#include "platform/text_lines.h"
#include "settings/data_files_fixture.h"
#include "settings/upload_file.h"
#include "support/test_seed.h"

// This binary is built with AddressSanitizer and UndefinedBehaviorSanitizer over the readers it
// feeds (tests/fuzz/CMakeLists.txt): a read past a buffer, an overflow or any other undefined
// behaviour ends the test with the sanitizer's report. Leaks are the library's business here.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using namespace kl;

// Inputs for one reader: random bytes of random lengths, and valid samples changed at random
// places (bytes replaced, inserted, cut, long runs of digits put in).
class Inputs {
public:
    // The generator starts from testSeed, so the same seed replays the same inputs in the same
    // order.
    explicit Inputs(QList<QByteArray> samples)
        : m_random(test::testSeed()), m_samples(std::move(samples)) {}

    // About one input in three is random bytes of length 0 to 299, and every input is random bytes
    // when there are no samples. Any other input is a copy of a random sample with 1 to 4 changes.
    QByteArray next() {
        if (m_samples.isEmpty() || pick(3) == 0)
            return randomBytes(pick(300));
        QByteArray input = m_samples[pick(m_samples.size())];
        for (int change = pick(4) + 1; change > 0; --change)
            mutate(input);
        return input;
    }

private:
    // This gives a uniform value in 0 to below minus 1. A below of 0 or 1 gives 0 without drawing,
    // so an empty input or an empty sample list never asks the distribution for an empty range.
    qsizetype pick(qsizetype below) {
        return below <= 1 ? 0 : std::uniform_int_distribution<qsizetype>(0, below - 1)(m_random);
    }
    char anyByte() { return char(pick(256)); }
    QByteArray randomBytes(qsizetype size) {
        QByteArray bytes(size, '\0');
        for (char& c : bytes)
            c = anyByte();
        return bytes;
    }
    void mutate(QByteArray& input) {
        // at may equal the size, which is an insertion point after the last byte; the replace case
        // skips it because there is no byte there.
        const qsizetype at = pick(input.size() + 1);
        switch (pick(4)) {
        case 0:
            if (at < input.size())
                input[at] = anyByte();
            break;
        case 1:
            input.insert(at, randomBytes(pick(8) + 1));
            break;
        case 2:
            // Near the end, QByteArray::remove cuts only the bytes that exist, so a cut of up to 8
            // bytes can shorten the input by less.
            input.remove(at, pick(8) + 1);
            break;
        default:
            // This inserts a run of 1 to 40 copies of one digit, which pushes number readers
            // towards values that overflow.
            input.insert(at, QByteArray(pick(40) + 1, char('0' + pick(10))));
            break;
        }
    }

    std::mt19937 m_random;
    QList<QByteArray> m_samples;
};

constexpr int Rounds = 4000;

TEST(ReaderFuzz, SettingsText) {
    Inputs inputs(
        {"[DATA]\r\nClockImportExportDir0=/srv/data\r\n; note\r\n[Keys]\nA = 1\rB=\0x\r\n",
         "[S]\r\nk=v\r\n[S]\r\nk=w\r\n"});
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray input = inputs.next();
        // The result is dereferenced unchecked, so the test relies on parse giving a value for
        // every input, random bytes included.
        std::optional<platform::ProfileText> text = platform::ProfileText::parse(input);
        const platform::ProfileText kept = *text;
        text->value("DATA", "ClockImportExportDir0");
        text->sectionLines("Keys");
        QString failure;
        // The edits change only text; kept is checked afterwards against the unchanged input.
        text->setValue("DATA", "New", "value", failure);
        text->removeKey("S", "k");
        text->serialize();
        text.reset();
        // A copy keeps every byte of the text it shared, whatever became of the other.
        ASSERT_EQ(kept.serialize(), input);
    }
}

class UploadFileFuzz : public test::DataFilesTest {};

TEST_F(UploadFileFuzz, UploadFiles) {
    Inputs inputs({"000001001 Alice Smith\r\n000001002 Bob\r\nshort\r\n",
                   "123456789|payload with, commas\n\r\n\r"});
    app.flags.UnattendedMode = true;
    // Each round writes the input to Employee.txt and reads it back through the upload loader, so
    // this test runs a tenth of the rounds.
    for (int round = 0; round < Rounds / 10; ++round) {
        const QByteArray bytes = inputs.next();
        platform::latin1Lines(bytes);
        writeData("Employee.txt", bytes);
        settings::blnLoadFileDetails(app, dataPath("Employee.txt"));
    }
}

TEST(ReaderFuzz, ClockingLines) {
    Inputs inputs({"0001,0002,1001,12/12/2026,08:30:00,IN\r\n0001,0002,1002,1/1/2026,17:05:59,OUT",
                   "1,2,3,2026-12-12,8:30,\"x\",,\r\n\r\n   \r\n1,2,3,12/12/2026,99:99:99"});
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray bytes = inputs.next();
        const exporting::ClockingText text(bytes);
        for (const exporting::ClockingLine& line : text.lines()) {
            line.date();
            // Asking for the fields through fieldCount reaches the last field, the end a wrong
            // bound would overrun.
            line.fieldsThrough(line.fieldCount());
            line.hasUnsafeCharacterIn(exporting::AllFields);
            line.forLog();
        }
        qint64 number = 0;
        // The number reader gets the whole raw input, not just a field.
        exporting::readWholeNumber(bytes, number);
    }
}

// A day or month written with a long run of digits reads as no date, its value never
// overflowing (the sanitizer would stop the test).
TEST(ReaderFuzz, ALongRunOfDigitsInADateIsNoDate) {
    for (const QByteArray& date :
         {QByteArray("99999999999999999999/1/2026"), QByteArray("1/99999999999999999999/2026"),
          QByteArray("1/1/99999999999999999999")}) {
        SCOPED_TRACE(date.toStdString());
        EXPECT_FALSE(exporting::ClockingLine("1,2,3," + date + ",08:30:00").date().valid);
    }
}

TEST(ReaderFuzz, Replies) {
    Inputs json(
        {R"({"Clockings":[{"Id":1,"Time":"2026-12-12T08:30:00","Badge":"1001"}],"Count":1})",
         R"([1,2.5e308,"x\u00e9",null,true,{"a":{"b":[]}}])",
         "{\"\\u0043ount\":-0.5e-3,\"Clockings\":[{\"Time\":\"\\ud800\\udc00\\ud800\",\"x\":"
         "\"\xff\xed\xa0\x80\",\"n\":[1e400,12345678901234567890,1.50e1,-0]}]}"});
    Inputs legacy({"\x01"
                   "0001"
                   "0002DLC12/12/2026 08:30\x03"
                   "1234\x04",
                   "noise\x01partial\x01"
                   "again\x03"
                   "ABCD\x04tail"});
    // One packet is reused for every round, so each read also meets whatever the last one left in
    // it.
    devices::zk::Packet sample;
    Inputs zk({devices::zk::tcpFrame(2000, 7, 1, "data"),
               QByteArray::fromHex("10000000") + QByteArray(16, '\x01'),
               devices::zk::tcpFrame(1500, 7, 2, QByteArray(40, '\x02'))});
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray text = json.next();
        if (const std::optional<platform::json::JsonReader> read =
                platform::json::JsonReader::parse(text)) {
            read->at("Clockings[0].Time").text();
            read->at("Count").number();
            read->at("Clockings").objectAt(0).text("n[0]");
            read->oddity();
            read->canonicalText();
            read->memberNames();
        }
        platform::json::JsonReader::readArrayElements(text, [](const auto&) { return true; });

        legacy::link::ReplyAssembler assembler;
        const QByteArray frames = legacy.next();
        bool tooLong = false;
        assembler.feedSerial(frames, tooLong);
        legacy::link::ReplyAssembler tcp;
        tcp.feedTcp(frames);

        const QByteArray bytes = zk.next();
        devices::zk::FrameReader reader;
        reader.feed(bytes);
        QString failure;
        // At most 8 packets are read from one input, so a reader that kept reporting Complete
        // could not hold the loop.
        for (int packets = 0; packets < 8 && reader.next(sample, failure) ==
                                                 devices::zk::FrameReader::Status::Complete;
             ++packets) {
        }
        std::vector<devices::zk::AttendanceRecord> records;
        // The claimed record count is the input size divided by 40, rounded down.
        devices::zk::parseAttendanceData(bytes, quint32(bytes.size() / 40), records, failure);
    }
}

// The audit log searches every reply for a secret's name before it writes it, an empty reply
// (a clock that answered nothing) among them, which comes without any bytes at all.
TEST(ReaderFuzz, TheAuditLogsSecretSearch) {
    EXPECT_FALSE(platform::mayHoldSecret(QByteArray()));
    Inputs replies({"\x01"
                    "00010002RCSPassword=1234~Key=9\x03",
                    "pass=x&user=y", "Authorization: Basic a2V5"});
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray reply = replies.next();
        platform::mayHoldSecret(reply);
        // The masking gets every reply too, as Latin-1 text.
        platform::withSecretsMasked(QString::fromLatin1(reply));
    }
}

} // namespace
