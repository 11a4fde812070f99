/*
 * Feeds malformed KVDClock.ini contents through three simulated program starts and requires the
 * second and third starts to match the first. The malformed contents include doubled clock keys, a
 * long value, an undecryptable credential, a short clock line, a NUL, CR-only line ends, and a
 * FIFO in place of the file. Each start uses a fresh AppContext and runs the start-up read, then
 * the read, write and load chain, and records the outcome in a StartResult. Because the first
 * start saves, the equality shows that saving a malformed file does not change what the next start
 * reads. The test then checks the audit log, or the failure text when the load is refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/startup.h"
#include "settings/running_version.h"
#include "settings/settings_cycle.h"
#include "settings_fixture.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// The first two fields give the "1.1", "1.2" and "1.3" addresses that the cases expect.
const QByteArray ClockA = "1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A";
const QByteArray ClockB = "1,2,E,N,3,10.0.0.2,NA,NA,1,0,0,B";
const QByteArray ClockC = "1,3,E,N,3,10.0.0.3,NA,NA,1,0,0,C";
// The fixture's dated audit log, where the complaints about bad lines are written.
const QString AuditLog = QStringLiteral("Logs/General Logs/Audit_20261211.log");

struct Case {
    const char* name;
    QByteArray data;   // [DATA] lines after AuditLogEnabled
    QByteArray clocks; // [CLOCKS] lines
    QStringList addresses;
    QString emailFrom;
    const char* keptInSection = ""; // text the [CLOCKS] section still holds after the starts
    const char* logged = "";        // text of the audit log, or of the refusal to load
    bool crOnly = false;
    bool fifo = false;
};

// Lets gtest name a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// What one start leaves behind, as a fresh process would see it.
struct StartResult {
    bool loaded = false;
    QStringList addresses;
    QString emailFrom;
    QString clocksSection;
    // The defaulted comparison covers all four fields, so a later start must match the first one
    // exactly.
    bool operator==(const StartResult&) const = default;
};

// NUL separators in the section are shown as '|' so the output stays readable.
void PrintTo(const StartResult& r, std::ostream* out) {
    *out << (r.loaded ? "loaded " : "not loaded ") << r.addresses.join(' ').toStdString() << " | "
         << r.emailFrom.toStdString() << " | "
         << QString(r.clocksSection).replace(QChar(0), '|').toStdString();
}

class MalformedSettings : public kl::test::SettingsFixture,
                          public ::testing::WithParamInterface<Case> {
protected:
    void writeSettings(const Case& c) {
        if (c.fifo) {
            // Only the FIFO is created at the settings path; nothing is written to it.
            ASSERT_EQ(::mkfifo(QFile::encodeName(kvdClockIniPath()).constData(), 0600), 0);
            return;
        }
        QByteArray text = "[DETAILS]\r\nVersion=" + strRunningVersion().toLatin1() +
                          "\r\n[DATA]\r\nAuditLogEnabled=True\r\n" + c.data + "[CLOCKS]\r\n" +
                          c.clocks;
        // This replaces every CRLF, including those after the section headers and the Version
        // line.
        if (c.crOnly)
            text.replace("\r\n", "\r");
        folder.writeFile("KVDClock.ini", text);
    }

    // The start-up's settings cycle: the early read (with the upgrade check), then the
    // dashboard's read, save and fix-ups. A process of its own, so a fresh context.
    StartResult start() {
        // A fresh context per start, so only what is on disk carries over between starts.
        kl::state::AppContext process;
        kl::app::blnReadSettingsAtStart(process);
        StartResult result;
        // The && chain stops at the first failure, so a refused read also skips the write and the
        // load.
        result.loaded =
            blnReadIniFiles(process) && blnWriteOutIniFile(process) && blnLoadIniFiles(process);
        for (const ClockRecord& clock : process.ClockTable)
            result.addresses << clock.SiteNumber + "." + clock.ClockNumber;
        result.emailFrom = process.settings.EmailFrom;
        // The section is not read in the FIFO case, so clocksSection stays empty and equal on
        // every start.
        if (!GetParam().fifo)
            result.clocksSection = strGetIniFileSection(process, "CLOCKS");
        return result;
    }
};

TEST_P(MalformedSettings, ThreeStartsKeepWhatOneStartKept) {
    const Case& c = GetParam();
    writeSettings(c);
    const StartResult first = start();
    // Only the FIFO is refused; every other malformed file still loads.
    EXPECT_EQ(first.loaded, !c.fifo);
    EXPECT_EQ(first.addresses, c.addresses);
    EXPECT_EQ(first.emailFrom, c.emailFrom);
    EXPECT_TRUE(first.clocksSection.contains(QLatin1String(c.keptInSection)))
        << first.clocksSection.toStdString();
    EXPECT_EQ(start(), first);
    EXPECT_EQ(start(), first);
    if (c.fifo) {
        // After three starts the path is still a FIFO, so no start replaced it with a regular
        // file.
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(kvdClockIniPath()).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        // No setting was read, so no audit log: the refusal travels with the failed load.
        EXPECT_FALSE(load());
        EXPECT_TRUE(lastFailure.contains(c.logged)) << lastFailure.toStdString();
        return;
    }
    const QByteArray log = folder.readFile(AuditLog);
    EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
}

// The cases check these outcomes. Doubled and odd clock keys all yield clocks. The 300-character
// value arrives whole. The value with a NUL ends at the NUL. An undecryptable or short clock line
// stays in [CLOCKS] as written and is logged, and only the short line yields no clock. CR-only
// line ends still read both clocks. Each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSettings,
    ::testing::Values(
        Case{"DoubledAndOddClockKeys",
             "EmailFrom=me@site.invalid\r\n",
             "Clock0=" + ClockA + "\r\nClock0=" + ClockB + "\r\nClock01=" + ClockC + "\r\n",
             {"1.1", "1.2", "1.3"},
             "me@site.invalid"},
        Case{"ValueOf300Characters",
             "EmailFrom=" + QByteArray(300, 'm') + "\r\n",
             "Clock0=" + ClockA + "\r\n",
             {"1.1"},
             QString(300, 'm')},
        Case{"UndecryptableCredential",
             "EmailFrom=me@site.invalid\r\n",
             "Clock0=" + ClockA + ",0,h,s,80,typed-in-clear,ZZ\r\n",
             {"1.1"},
             "me@site.invalid",
             ",typed-in-clear,ZZ,",
             "[CLOCKS] Clock0: the web password does not decrypt"},
        Case{"ShortClockLine",
             "EmailFrom=me@site.invalid\r\n",
             "Clock0=1,9,E\r\nClock1=" + ClockA + "\r\n",
             {"1.1"},
             "me@site.invalid",
             "Clock0=1,9,E",
             "[CLOCKS] Clock0 cannot be read, so no run serves its clock: it is cut short: it "
             "holds 3 fields"},
        Case{"NulInAValue",
             QByteArray("EmailFrom=me@site") + '\0' + "hidden\r\n",
             "Clock0=" + ClockA + "\r\n",
             {"1.1"},
             "me@site"},
        Case{"CrOnlyLineEnds",
             "EmailFrom=me@site.invalid\r\n",
             "Clock0=" + ClockA + "\r\nClock1=" + ClockB + "\r\n",
             {"1.1", "1.2"},
             "me@site.invalid",
             "",
             "",
             true},
        Case{"Fifo", "", "", {}, "", "", "KVDClock.ini: it is not a regular file", false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
