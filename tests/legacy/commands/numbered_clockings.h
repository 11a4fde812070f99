#pragma once

// Numbered clockings for the legacy clock simulator's scenarios, and what the export then holds.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/temp_program_folder.h"

namespace kl::test {

// A scenario whose clock holds `count` clockings of card 1001, one minute apart, sent one per
// block, with `replies` as its script.
inline QByteArray clockingsScenario(int count, const QByteArray& replies = "{}") {
    QByteArray clockings;
    for (int i = 0; i < count; ++i)
        clockings += QStringLiteral("%1\"0001.0002,I,1001,20/09/2024,%2:%3:00,,,,,,\"")
                         .arg(i == 0 ? "" : ",")
                         .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .toLatin1();
    return R"({"clockingsPerBlock": 1, "replies": )" + replies + R"(, "clockings": [)" + clockings +
           "]}";
}

// The lines of blocks 1 to `count` of clock 1.2's download.
inline QStringList blockLines(int count) {
    QStringList blocks;
    for (int block = 1; block <= count; ++block)
        blocks << "Clock # 1.2 -   Received Block " + QString::number(block);
    return blocks;
}

// A clock holding `clockings`, one a block.
inline QByteArray oneClockingABlock(QStringList clockings) {
    for (QString& line : clockings)
        line = '"' + line.replace("\"", "\\\"") + '"';
    return QString(R"({"clockingsPerBlock": 1, "clockings": [%1]})")
        .arg(clockings.join(','))
        .toLatin1();
}

// Clockings of cards from `firstCard` on, one a line, as the scenario's list.
inline QString numberedClockings(int count, int firstCard = 10000) {
    QStringList quoted;
    for (int i = 0; i < count; ++i)
        quoted << '"' + QString("0001.0002,I,%1,20/09/2024,08:00:00,,,,,,").arg(firstCard + i) +
                      '"';
    return quoted.join(',');
}

inline qsizetype exportedLines(const TempProgramFolder& folder) {
    return folder.readFile("data/Transactions.txt").count("\r\n");
}

// The 6,000 numbered clockings of two batches are each in the export once, those at the
// batches' edges among them.
inline void expectEachOfTheBatchesExportedOnce(const TempProgramFolder& folder) {
    const QByteArray exported = folder.readFile("data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 6'000);
    for (int card : {10000, 14199, 14200, 15999})
        EXPECT_EQ(exported.count(QByteArray::number(card)), 1) << card;
}

// The same, of the lines a store exported, one a line.
inline void expectEachOfTheBatchesExportedOnce(const QString& exported) {
    EXPECT_EQ(exported.count('\n') + 1, 6'000);
    for (int card : {10000, 14199, 14200, 15999})
        EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
}

} // namespace kl::test
