// A face terminal's records read as the terminal wrote them: a person's id sent as a JSON number
// reaches payroll in its own digits.
#include <QJsonArray>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_terminal_fixture.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

TEST_F(FaceTerminalTest, APersonIdSentAsANumberKeepsItsOwnDigits) {
    constexpr qint64 March2022 = 1646453229000; // 05/03/2022 04:07:09 UTC
    const struct {
        QString json;
        QString card;
    } ids[] = {{"1e3", "1000"}, {"1.50", "1.50"}, {"-0", "-0"}};
    QJsonArray records;
    for (qint64 n = 0; n < qint64(std::size(ids)); ++n)
        records.append(QJsonObject{
            {"time", March2022 + 1000 * n}, {"personIdJson", ids[n].json}, {"attendanceId", "1"}});
    startTerminal({{"records", records}});
    FaceCall downloading = call();
    EXPECT_TRUE(blnUface_GetClockings(clockings, downloading, true))
        << downloading.resultText.toStdString();
    QStringList cards;
    for (const QString& line :
         QString::fromLatin1(dataFile("Transactions.txt")).split("\r\n", Qt::SkipEmptyParts))
        cards << line.section(u',', 2, 2);
    EXPECT_EQ(cards, QStringList({ids[0].card, ids[1].card, ids[2].card}));
    EXPECT_TRUE(sim->records().isEmpty());
}

} // namespace
} // namespace kl::test
