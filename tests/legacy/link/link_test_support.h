#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "model/clock_record.h"

namespace kl::test {

// Bit-by-bit CRC-16/MODBUS straight from its definition (poly 0xA001 reflected, init 0xFFFF),
// independent of the table-driven code under test.
inline quint16 referenceCrc16Modbus(QByteArrayView bytes) {
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

inline QByteArray referenceDigits(QByteArrayView bytes) {
    return QByteArray::number(referenceCrc16Modbus(bytes), 16).toUpper().rightJustified(4, '0');
}

// A legacy reply: SOH, site 0001, clock 0002, "00019999", the characters at frame positions
// 18 and 19, one more header character, the result word (position 20 of the text without
// SOH, where the handlers read it), ETX, the checksum digits and EOT.
inline QByteArray replyFrame(char position18, char position19, QByteArrayView word = "ACK") {
    QByteArray frame = "\x01"
                       "0001"
                       "0002"
                       "00019999";
    frame += position18;
    frame += position19;
    frame += '0';
    frame += word;
    frame += '\x03';
    frame += referenceDigits(frame);
    frame += '\x04';
    return frame;
}

// The same reply without its SOH and EOT, as the serial assembler hands it on.
inline QByteArray replyBody(const QByteArray& frame) {
    return frame.mid(1, frame.size() - 2);
}

class FakeClockTable final : public legacy::link::LinkClockTable {
public:
    model::ClockRecord* clockAt(qint32) const override { return nullptr; }
    bool timeoutFacts(qint32 clockIndex, legacy::link::TimeoutClockFacts& facts) const override {
        if (clockIndex != 0)
            return false;
        facts = clock;
        return true;
    }
    bool noteVerifiedReply(qint32 clockIndex, bool refusal) override {
        if (clockIndex != 0)
            return false;
        if (!refusal)
            ++watchdogReloads;
        return true;
    }
    QString getClockNetworkID(qint32 clockIndex) const override {
        return clockIndex == 0 ? QStringLiteral("0001.0001") : QString();
    }
    QString getClockNetworkInfo(qint32 clockIndex) const override {
        return clockIndex == 0 ? QStringLiteral("Comm:1") : QString();
    }

    legacy::link::TimeoutClockFacts clock{3, QStringLiteral("S"), QStringLiteral("Front door")};
    int watchdogReloads = 0;
};

class RecordingServices final : public legacy::link::LinkServices {
public:
    void closeSerialPort() override { calls << QStringLiteral("closeSerialPort"); }
    void subWriteRunLogLine(const QString& text) override {
        calls << QStringLiteral("run log: ") + text;
    }
    void subWriteResultCsvLine(const QString& date, const QString& time, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override {
        calls << QStringLiteral("result: ") +
                     QStringList{date, time, clockId, clockName, connection, message}.join(',');
    }

    QStringList calls;
};

} // namespace kl::test
