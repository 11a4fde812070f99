// A clock line of KVDClock.ini that the program cannot read, beside a clock it can: the run
// serves the good clock, names the damaged line's key and what is wrong on standard error and
// in ERROR.TXT and the audit log, exits saying which clocks were served and which line was not,
// and leaves the line byte for byte as it was for a person to mend.

#include <gtest/gtest.h>

#include "command_line_program_fixture.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::tcpClock;

struct DamagedLine {
    const char* name;
    QString value;
    // What the program says is wrong with it.
    QString wrong;
};

void PrintTo(const DamagedLine& line, std::ostream* out) {
    *out << line.name;
}

class DamagedClockLine : public CommandLineProgramTest,
                         public ::testing::WithParamInterface<DamagedLine> {};

TEST_P(DamagedClockLine, IsNamedAndTheRunSaysAClockWasNotServed) {
    const DamagedLine& damaged = GetParam();
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.moreSections = {"Clock1=" + damaged.value};

    ASSERT_TRUE(runProgram({"STATUS"}));

    EXPECT_EQ(exitCode, CommandFailed) << standardError().toStdString();
    const QString named =
        "[CLOCKS] Clock1 cannot be read, so no run serves its clock: " + damaged.wrong;
    EXPECT_TRUE(standardError().contains(named)) << standardError().toStdString();
    EXPECT_FALSE(dataLines("ERROR.TXT").filter(named).isEmpty())
        << dataLines("ERROR.TXT").join('\n').toStdString();
    EXPECT_TRUE(QString::fromLatin1(folder.auditLog()).contains(named))
        << folder.auditLog().toStdString();
    // The last word names the clock served and the line that served none.
    const QStringList said = standardError().split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.last(), "kestrelink: clocks served: 0001.0001 Gate; not served: " + named +
                               "; the line is kept as it is")
        << standardError().toStdString();
    ASSERT_TRUE(sim.waitForEndedConnections());
    EXPECT_EQ(sim.frameTexts().filter("0001.0001 STA").size(), 1)
        << sim.frameTexts().join('\n').toStdString();
    EXPECT_TRUE(folder.readFile("KVDClock.ini")
                    .contains("\r\nClock1=" + damaged.value.toLatin1() + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedClockLine,
    ::testing::Values(
        DamagedLine{"CutShort", "1,2,E,N,10",
                    "it is cut short: it holds 5 fields and a clock line needs at least 8"},
        DamagedLine{"StrayBytes",
                    QString("1,2,E\x01,N,10,127.0.0.1,NA,NA,1,0,0,Door,0,,,3001,,,0,0,0,0,0,0"),
                    "it holds a stray byte 0x01 in field 3"},
        // What a write cut off by a power cut can leave: read up to the NUL, this line would
        // be a legacy clock with the default port and login.
        DamagedLine{"NulByte",
                    QString("1,2,E,N,10,127.0.0.1,NA,NA,1,0,0,Do") + QChar(0) +
                        "or,3,,,80,,,0,0,0,0,0,0",
                    "it holds a stray byte 0x00 in field 12"},
        DamagedLine{"ClockNumberNoNumber",
                    "1,2b,E,N,10,127.0.0.1,NA,NA,1,0,0,Door,0,,,3001,,,0,0,0,0,0,0",
                    "its clock number is no number: \"2b\" is not a number"}),
    [](const ::testing::TestParamInfo<DamagedLine>& info) { return info.param.name; });

} // namespace
