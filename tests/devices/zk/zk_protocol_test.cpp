// Our client's frames, checksums, keys, times and record layouts against the worked examples
// of the clocks' protocol, the first ones checked against captures of real clocks.
#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include "devices/zk/zk_packet.h"
#include "devices/zk/zk_records.h"
#include "devices/zk/zk_transaction_line.h"

namespace kl::devices::zk {
namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A packet (no prefix) with its checksum field as captured.
quint16 checksumOfCaptured(const QByteArray& packet) {
    QByteArray zeroed = packet;
    zeroed[2] = 0;
    zeroed[3] = 0;
    return packetChecksum(zeroed);
}

TEST(ZkChecksum, MatchesThePacketsCapturedFromRealClocks) {
    EXPECT_EQ(checksumOfCaptured(hex("E8 03 17 FC 00 00 00 00")), 0xFC17);
    EXPECT_EQ(checksumOfCaptured(hex("D0 07 FF FC 2F FB 00 00")), 0xFCFF);
    EXPECT_EQ(checksumOfCaptured(hex("D5 07 5B B2 CF 45 00 00")), 0xB25B);
    // A carry to fold, and an odd length.
    EXPECT_EQ(tcpFrame(11, 0x45CF, 6, QByteArray("~DeviceName", 12)),
              hex("50 50 82 7D 14 00 00 00 0B 00 A6 DF CF 45 06 00 7E 44 65 76 69 63 65 4E 61 "
                  "6D 65 00"));
    EXPECT_EQ(checksumOfCaptured(hex("1F 00 EC B9 CF 45 07 00 1E")), 0xB9EC);
}

TEST(ZkCommKey, MatchesTheCapturedKeys) {
    EXPECT_EQ(commKey(12, 0x45CF, 0x32), hex("61 4D 32 3C"));
    EXPECT_EQ(commKey(45, 0x45CF, 0x32), hex("61 C9 32 3C"));
    EXPECT_EQ(commKey(0, 0x45CF, 0x32), hex("61 7D 32 3C"));
}

TEST(ZkClockTime, ReadsTheCapturedRecordTimeAndWritesTheWorkedExample) {
    EXPECT_EQ(decodeClockTime(0x2368B36B), (ClockTime{2018, 6, 25, 17, 50, 35}));
    quint32 value = 0;
    ASSERT_TRUE(encodeClockTime({2022, 3, 5, 8, 1, 2}, value));
    EXPECT_EQ(value, 0x2A7CE7BEu);
    EXPECT_FALSE(encodeClockTime({2100, 1, 1, 0, 0, 0}, value));
}

// The requests of the worked download dialogue, session 0x45CF, as our client frames them.
TEST(ZkFrames, TheDownloadDialoguesRequestsAreFramedByteForByte) {
    struct Case {
        quint16 code;
        quint16 session;
        quint16 replyId;
        QByteArray data;
        const char* packet;
    };
    const QList<Case> cases = {
        {1000, 0, 0, {}, "E8 03 17 FC 00 00 00 00"},
        {1003, 0x45CF, 1, {}, "EB 03 44 B6 CF 45 01 00"},
        {50, 0x45CF, 2, {}, "32 00 FC B9 CF 45 02 00"},
        {1503, 0x45CF, 3, hex("01 0D 00 00 00 00 00 00 00 00 00"),
         "DF 05 4D A7 CF 45 03 00 01 0D 00 00 00 00 00 00 00 00 00"},
        {1502, 0x45CF, 4, {}, "DE 05 4E B4 CF 45 04 00"},
        {1002, 0x45CF, 5, {}, "EA 03 41 B6 CF 45 05 00"},
        {202, 0x45CF, 5, hex("BE E7 7C 2A"), "CA 00 26 A7 CF 45 05 00 BE E7 7C 2A"},
        {31, 0x45CF, 7, hex("1E 00 00 00"), "1F 00 EC B9 CF 45 07 00 1E 00 00 00"},
        {20, 0x45CF, 10, {}, "14 00 12 BA CF 45 0A 00"},
        {15, 0x45CF, 10, {}, "0F 00 17 BA CF 45 0A 00"},
        {1001, 0x45CF, 10, {}, "E9 03 3D B6 CF 45 0A 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet);
        const QByteArray packet = hex(c.packet);
        QByteArray prefix = hex("50 50 82 7D");
        appendU32(prefix, quint32(packet.size()));
        EXPECT_EQ(tcpFrame(c.code, c.session, c.replyId, c.data).toHex(' '),
                  (prefix + packet).toHex(' '));
    }
}

const char* WorkedRecord40 = "07 00 31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                             "00 00 00 00 01 BE E7 7C 2A 01 00 00 00 00 00 00 00 00";

TEST(ZkFrames, TheReaderTakesTheWorkedReplyInPiecesAndRefusesABrokenOne) {
    const QByteArray reply =
        hex("50 50 82 7D 34 00 00 00 DD 05 A5 11 CF 45 08 00 28 00 00 00") + hex(WorkedRecord40);
    FrameReader reader;
    Packet packet;
    QString failure;
    for (qsizetype at = 0; at < reply.size(); at += 7) {
        EXPECT_EQ(reader.next(packet, failure), FrameReader::Status::NeedMore);
        reader.feed(QByteArrayView(reply).sliced(at, qMin<qsizetype>(7, reply.size() - at)));
    }
    ASSERT_EQ(reader.next(packet, failure), FrameReader::Status::Complete);
    EXPECT_EQ(packet.code, 1501);
    EXPECT_EQ(packet.replyId, 8);
    EXPECT_EQ(packet.data.size(), 44);

    QByteArray corrupt = reply;
    corrupt[20] = 'X';
    reader.feed(corrupt);
    EXPECT_EQ(reader.next(packet, failure), FrameReader::Status::Broken);
    FrameReader huge;
    huge.feed(hex("50 50 82 7D FF FF FF 7F"));
    EXPECT_EQ(huge.next(packet, failure), FrameReader::Status::Broken);
}

// The latest moment a record may carry in these tests: the worked record's.
const ClockTime Latest{2022, 3, 5, 8, 1, 2};

TEST(ZkRecords, TheWorkedRecordReadsAlikeInEveryLayout) {
    struct Case {
        const char* name;
        QByteArray record;
    };
    const QList<Case> cases = {
        {"40", hex(WorkedRecord40)},
        {"16", hex("D2 04 00 00 BE E7 7C 2A 01 01 00 00 00 00 00 00")},
        {"8", hex("D2 04 01 BE E7 7C 2A 01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray set;
        appendU32(set, quint32(c.record.size()));
        std::vector<AttendanceRecord> records;
        QString failure;
        ASSERT_TRUE(parseAttendanceData(set + c.record, 1, records, failure))
            << failure.toStdString();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].enrolmentNumber, "1234");
        EXPECT_EQ(records[0].state, 1);
        EXPECT_EQ(records[0].time, (ClockTime{2022, 3, 5, 8, 1, 2}));
    }
}

TEST(ZkRecords, ADataSetThatDisagreesWithItselfIsRefused) {
    const QList<QPair<const char*, QByteArray>> cases = {
        {"count larger than the data", hex("30 00 00 00") + hex(WorkedRecord40)},
        {"no whole number of records", hex("29 00 00 00") + hex(WorkedRecord40) + "x"},
        {"no count", hex("28 00")},
    };
    for (const auto& [name, set] : cases) {
        SCOPED_TRACE(name);
        std::vector<AttendanceRecord> records;
        QString failure;
        EXPECT_FALSE(parseAttendanceData(set, 1, records, failure));
        EXPECT_FALSE(failure.isEmpty());
    }
}

// The worked record with one field changed: `at` in the 16-byte form, `bytes` put there.
QByteArray worked16With(int at, const QByteArray& bytes) {
    QByteArray record = hex("D2 04 00 00 BE E7 7C 2A 01 01 00 00 00 00 00 00");
    record.replace(at, bytes.size(), bytes);
    return record;
}

// The worked record with one field changed: `at` in the 40-byte form, `bytes` put there.
QByteArray worked40With(int at, const QByteArray& bytes) {
    QByteArray record = hex(WorkedRecord40);
    record.replace(at, bytes.size(), bytes);
    return record;
}

// The data set of `records`, its byte count in front.
QByteArray dataSetOf(const QByteArray& records) {
    QByteArray set;
    appendU32(set, quint32(records.size()));
    return set + records;
}

// A layout in which a record has no user number or ID cannot be the clock's; with none left,
// or with two left whose records both hold what no clock was seen to store and which the
// clock's count does not tell apart, nothing is read.
TEST(ZkRecords, NoLayoutOrTwoThatCannotBeToldApartReadNothing) {
    struct Case {
        const char* name;
        QByteArray records;
        const char* reason;
    };
    const QList<Case> cases = {
        {"user number 0", worked16With(0, hex("00 00 00 00")),
         "as 16-byte records, record 1 has the user number 0"},
        {"user number of ten digits", worked16With(0, hex("00 CA 9A 3B")),
         "as 16-byte records, record 1 has the user number 1000000000"},
        {"reserved bytes in use", worked16With(10, hex("01")),
         "as 16-byte records, record 1 has bytes other than zero in its padding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttendanceRecord> records;
        QString failure;
        EXPECT_FALSE(parseAttendanceData(dataSetOf(c.records), 1, records, failure));
        EXPECT_TRUE(failure.contains(c.reason)) << failure.toStdString();
        EXPECT_TRUE(records.empty());
    }
}

// Two 16-byte check-ins of user 1234 dated June 2000 read plausibly as four 8-byte records too
// (users 1234 and 256, their states and verify methods all listed); a 16-byte record of state 9
// dated March 2024 reads as two 8-byte records, the first of state 46 (its time's top byte), so
// that each reading holds a state the notes do not name. The clock's count tells which the clock
// stored, whatever states or verify methods that reading holds, and a count neither gives reads
// nothing, the failure naming both readings and the count.
TEST(ZkRecords, TheClocksCountTellsLayoutsThatBothRead) {
    const QByteArray checkIns = hex("D2 04 00 00 80 58 CC 00 00 01 00 00 00 00 00 00").repeated(2);
    const QByteArray stateNine = hex("D2 04 00 00 BE C3 51 2E 09 01 00 00 00 00 00 00");
    struct Case {
        const char* name;
        QByteArray records;
        quint32 counted;
        // Each record read, as "user/state".
        QStringList read;
        const char* failure;
    };
    const QList<Case> cases = {
        {"check-ins counted as 16-byte records", checkIns, 2, {"1234/0", "1234/0"}, ""},
        {"check-ins counted as 8-byte records",
         checkIns,
         4,
         {"1234/0", "256/0", "1234/0", "256/0"},
         ""},
        {"check-ins counted as neither",
         checkIns,
         3,
         {},
         "the 32 bytes of attendance data read plausibly as 8 and 16-byte records alike, "
         "giving 4 and 2 records, and the clock counts 3: which the clock stored cannot be "
         "told"},
        {"state 9 counted as 16-byte records", stateNine, 1, {"1234/9"}, ""},
        {"state 9 counted as 8-byte records", stateNine, 2, {"1234/46", "265/0"}, ""},
        {"a verify method nobody listed", worked16With(9, hex("31")), 1, {"1234/1"}, ""},
        {"state 9 counted as neither",
         stateNine,
         3,
         {},
         "the 16 bytes of attendance data read as 8 and 16-byte records alike, giving 2 and 1 "
         "records where the clock counts 3, and in each a record holds what no clock was seen to "
         "store: as 8-byte records, record 1 has the in/out state 46; as 16-byte records, record "
         "1 has the in/out state 9: which the clock stored cannot be told"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttendanceRecord> records;
        QString failure;
        EXPECT_EQ(parseAttendanceData(dataSetOf(c.records), c.counted, records, failure),
                  !c.read.isEmpty());
        EXPECT_EQ(failure, QString(c.failure));
        QStringList read;
        for (const AttendanceRecord& record : records)
            read << record.enrolmentNumber + "/" + QString::number(record.state);
        EXPECT_EQ(read, c.read);
    }
    std::vector<AttendanceRecord> records;
    QString failure;
    ASSERT_TRUE(parseAttendanceData(dataSetOf(checkIns), 2, records, failure));
    EXPECT_EQ(records[0].time, (ClockTime{2000, 6, 1, 0, 0, 0}));
    EXPECT_EQ(records[0].verifyMethod, 1);
    ASSERT_TRUE(parseAttendanceData(dataSetOf(stateNine), 1, records, failure));
    EXPECT_EQ(records[0].time, (ClockTime{2024, 3, 5, 8, 1, 2}));
}

// A 40-byte record whose user ID field holds nothing, or a 16-byte one of user number 0, alone
// among records that read whole, in the layout that gives the clock's count, is read with an
// empty user ID for the reject file, wherever it stands. Where it is not alone, where nothing else
// reads, where the count does not give that layout, or where its user ID field holds more than
// zeros, nothing is read: the data as a whole reads in no layout.
TEST(ZkRecords, ALoneRecordWithoutAUserIdAmongGoodOnesIsReadForTheRejectFile) {
    const QByteArray good = hex(WorkedRecord40);
    const QByteArray noUser = worked40With(2, QByteArray(24, '\0'));
    const QByteArray strayByte = worked40With(2, QByteArray(23, '\0') + '7');
    const QByteArray good16 = worked16With(0, hex("D2 04 00 00"));
    struct Case {
        const char* name;
        QByteArray records;
        quint32 counted;
        // Each record read, as its user ID and oddity.
        QStringList read;
    };
    const QList<Case> cases = {
        {"second of two", good + noUser, 2, {"1234/", "/no user ID"}},
        {"first of three", noUser + good + good, 3, {"/no user ID", "1234/", "1234/"}},
        {"alone", noUser, 1, {}},
        {"two among good ones", good + noUser + good + noUser, 4, {}},
        {"counted otherwise", good + noUser, 5, {}},
        {"a stray byte in its user ID field", good + strayByte, 2, {}},
        {"16-byte, second of three",
         worked16With(0, hex("01 00 00 00")) + worked16With(0, hex("00 00 00 00")) +
             worked16With(0, hex("02 00 00 00")),
         3,
         {"1/", "/no user ID", "2/"}},
        {"16-byte, two among good ones",
         worked16With(0, hex("00 00 00 00")).repeated(2) + good16,
         3,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttendanceRecord> records;
        QString failure;
        EXPECT_EQ(parseAttendanceData(dataSetOf(c.records), c.counted, records, failure),
                  !c.read.isEmpty());
        if (c.read.isEmpty()) {
            EXPECT_TRUE(failure.contains(" has no user ID") || failure.contains(" user number 0"))
                << failure.toStdString();
        }
        QStringList read;
        for (const AttendanceRecord& record : records)
            read << record.enrolmentNumber + "/" + recordOddity(record, Latest);
        EXPECT_EQ(read, c.read);
    }
}

// An odd record does not make its layout implausible: it is read as stored, and its oddity
// says why the export cannot take it.
TEST(ZkRecords, AnOddRecordIsReadAsStoredAndSaysWhy) {
    QByteArray timeAfterLatest;
    appendU32(timeAfterLatest, 0x2A7CE7BF);
    const auto worked40WithUser = [](const QByteArray& user) {
        QByteArray record = hex(WorkedRecord40);
        record.replace(2, user.size(), user);
        return record;
    };
    struct Case {
        const char* name;
        QByteArray records;
        QString user;
        const char* oddity;
    };
    const QList<Case> cases = {
        {"a plain record", hex(WorkedRecord40), "1234", ""},
        {"dated 2000", worked40With(27, hex("10 00 00 00")), "1234",
         "the time 01/01/2000 00:00:16, before 2001"},
        {"dated after the latest", worked16With(4, timeAfterLatest), "1234",
         "the time 05/03/2022 08:01:03, more than 36 hours ahead of this computer's clock"},
        {"a CR in the user ID", worked40WithUser("12\r4"), "12\r4",
         "a user ID with a quote, a comma or a control character, which the export cannot "
         "carry"},
        {"a quote", worked40WithUser("12\"4"), "12\"4", "a user ID with a quote"},
        {"a comma", worked40WithUser("12,4"), "12,4", "a user ID with a quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttendanceRecord> records;
        QString failure;
        ASSERT_TRUE(parseAttendanceData(dataSetOf(c.records), 1, records, failure))
            << failure.toStdString();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].enrolmentNumber, c.user);
        const QString oddity = recordOddity(records[0], Latest);
        EXPECT_TRUE(QString(c.oddity).isEmpty() ? oddity.isEmpty() : oddity.startsWith(c.oddity))
            << oddity.toStdString();
    }
}

// However many records are odd (the clock's own clock jumped to 2031, user IDs with a quote or
// a control character), the layout is the one the records' structure gives: each odd record is
// read as stored, for the reject file, and the few good ones are read with them.
TEST(ZkRecords, OddRecordsOfAnyShareLeaveTheLayoutToTheStructure) {
    QByteArray in2031;
    appendU32(in2031, 0x2A7CE7BE + 9u * 12 * 31 * 86400);
    struct Case {
        const char* name;
        QByteArray odd;
        QByteArray good;
        const char* oddity;
    };
    const QList<Case> cases = {
        {"16-byte records dated 2031", worked16With(4, in2031),
         hex("D2 04 00 00 BE E7 7C 2A 01 01 00 00 00 00 00 00"), "the time 05/03/2031 08:01:02"},
        {"40-byte records dated 2031", worked40With(27, in2031), hex(WorkedRecord40),
         "the time 05/03/2031 08:01:02"},
        {"40-byte user IDs with a quote", worked40With(2, "12\"4"), hex(WorkedRecord40),
         "a user ID with a quote"},
        {"40-byte user IDs with a control character",
         worked40With(2, "1\x01"
                         "34"),
         hex(WorkedRecord40), "a user ID with a quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttendanceRecord> records;
        QString failure;
        ASSERT_TRUE(parseAttendanceData(dataSetOf(c.odd.repeated(8) + c.good), 9, records, failure))
            << failure.toStdString();
        ASSERT_EQ(records.size(), 9u);
        for (std::size_t n = 0; n < 8; ++n)
            EXPECT_TRUE(recordOddity(records[n], Latest).startsWith(c.oddity))
                << recordOddity(records[n], Latest).toStdString();
        EXPECT_EQ(recordOddity(records[8], Latest), "");
        EXPECT_EQ(records[8].enrolmentNumber, "1234");
    }
}

// A state, verify method or padding the notes do not list is read as the record holds it, in
// the layout the user fields give: however many records hold them, they are clockings.
TEST(ZkRecords, FieldsNobodyListedAreReadAsTheRecordHoldsThem) {
    QByteArray idPaddedAfterItsEnd(24, '\0');
    idPaddedAfterItsEnd.replace(0, 10,
                                "1234\0"
                                "5678 ");
    struct Case {
        const char* name;
        QByteArray odd;
        qint32 state;
        qint32 verifyMethod;
    };
    const QList<Case> cases = {
        {"in/out state 255", worked40With(31, hex("FF")), 255, 1},
        {"verify method 40", worked40With(26, hex("28")), 1, 40},
        {"bytes after the user ID's NUL", worked40With(2, idPaddedAfterItsEnd), 1, 1},
        {"spare bytes in use", worked40With(32, hex("01 02 03 04 FF 00 00 00")), 1, 1},
        {"16-byte state 255", worked16With(8, hex("FF")), 255, 1},
        {"16-byte verify method 40", worked16With(9, hex("28")), 1, 40},
        {"16-byte reserved bytes in use", worked16With(10, hex("01 02")), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 16-byte check-in by password: its zeros leave no user number to an 8-byte reading.
        const QByteArray good = c.odd.size() == 40
                                    ? hex(WorkedRecord40)
                                    : hex("D2 04 00 00 BE E7 7C 2A 00 00 00 00 00 00 00 00");
        for (const QByteArray& set : {c.odd.repeated(2) + good, good + c.odd.repeated(9)}) {
            std::vector<AttendanceRecord> records;
            QString failure;
            ASSERT_TRUE(parseAttendanceData(dataSetOf(set), quint32(set.size() / c.odd.size()),
                                            records, failure))
                << failure.toStdString();
            ASSERT_EQ(qsizetype(records.size()), set.size() / c.odd.size());
            const AttendanceRecord& odd = records[set.startsWith(good) ? 1 : 0];
            EXPECT_EQ(odd.enrolmentNumber, "1234");
            EXPECT_EQ(odd.state, c.state);
            EXPECT_EQ(odd.verifyMethod, c.verifyMethod);
            EXPECT_EQ(odd.time, (ClockTime{2022, 3, 5, 8, 1, 2}));
            EXPECT_EQ(recordOddity(odd, Latest), "");
        }
    }
}

TEST(ZkTransactionLine, RecordsBecomeClockingLines) {
    AttendanceRecord record;
    record.enrolmentNumber = "1234";
    record.state = 1;
    record.time = {2022, 3, 5, 8, 1, 2};
    EXPECT_EQ(devices::zk::zkTransactionLine("0001.0002", record),
              "0001.0002,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    record.state = 4;
    record.workCode = 12;
    EXPECT_EQ(devices::zk::zkTransactionLine("0001.0002", record),
              "0001.0002,,1234,05/03/2022,08:01:02,,12,,,,\r\n");
    record.state = 0;
    record.workCode = 0;
    EXPECT_TRUE(devices::zk::zkTransactionLine("0001.0002", record).startsWith("0001.0002,I,"));
}

// Everything the clock gives tells two records apart: a user's IN and OUT in the same second
// are two clockings.
TEST(ZkTransactionLine, IdentitiesTellRecordsApartByEveryField) {
    AttendanceRecord in;
    in.enrolmentNumber = "1234";
    in.time = {2022, 3, 5, 8, 1, 2};
    QList<AttendanceRecord> others(5, in);
    others[0].state = 1;
    others[1].verifyMethod = 2;
    others[2].workCode = 7;
    others[3].time.second = 3;
    others[4].enrolmentNumber = "1234|05/03/2022 08:01:02";
    for (const AttendanceRecord& other : others)
        EXPECT_NE(zkRecordIdentity(other), zkRecordIdentity(in));
    EXPECT_EQ(zkRecordIdentity(in), zkRecordIdentity(AttendanceRecord(in)));
    EXPECT_EQ(zkFormerIdentity(in), "1234|05/03/2022 08:01:02");
}

} // namespace
} // namespace kl::devices::zk
