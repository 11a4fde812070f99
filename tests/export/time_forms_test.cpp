// Every layout that writes a clocking's date and time reads them for what they mean, whatever
// form of time the clock wrote, or keeps the line aside with the reason.
#include <algorithm>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "export/adp_layout.h"
#include "export/clocking_time.h"
#include "export/delimited_layouts.h"
#include "export/export_formats.h"
#include "export/fixed_layouts.h"
#include "export/line_reading.h"
#include "export/riteq_layouts.h"
#include "export_fixture.h"

using namespace kl::exporting;

namespace {

// A time form as a clock may write it (field 5, on 5 March 2024 unless the form says), and
// the date and time it means: "yyyymmddhhmmss", or the reason a layout gives for keeping the
// line aside.
struct TimeForm {
    const char* name;
    QByteArray date;
    QByteArray time;
    QByteArray means;
    QLatin1StringView reason = {};
};

const TimeForm TimeForms[] = {
    {"TwoDigitParts", "05/03/2024", "08:30:00", "20240305083000"},
    {"TwoParts", "05/03/2024", "14:07", "20240305140700"},
    {"OneDigitHour", "05/03/2024", "8:30:00", "20240305083000"},
    {"OneDigitParts", "05/03/2024", "8:5:0", "20240305080500"},
    {"BlanksAround", "05/03/2024", " 08:00:00 ", "20240305080000"},
    {"Fraction", "05/03/2024", "08:00:00.000", "20240305080000"},
    {"DotWithoutDigits", "05/03/2024", "08:00:00.", "20240305080000"},
    {"Pm", "05/03/2024", "08:00:00 PM", "20240305200000"},
    {"HalfPastMidnightAm", "05/03/2024", "12:30:00 AM", "20240305003000"},
    {"HourZeroAm", "05/03/2024", "00:30:00 AM", "20240305003000"},
    {"HourZeroPm", "05/03/2024", "00:30:00 PM", {}, NoTimeOfDay},
    {"NoonPm", "05/03/2024", "12:00 pm", "20240305120000"},
    {"EndOfDayIsTheNextDay", "05/03/2024", "24:00:00", "20240306000000"},
    {"EndOfTheYear", "31/12/2024", "24:00", "20250101000000"},
    {"EndOfTheLastYear", "31/12/9999", "24:00:00", {}, PastTheLastYear},
    {"LeapSecond", "05/03/2024", "23:59:60", {}, LeapSecondTime},
    {"BlankBeforeAColon", "05/03/2024", "08 :00:00", "20240305080000"},
    {"BlankAfterAColon", "05/03/2024", "08: 30:00", "20240305083000"},
    {"BlankInside", "05/03/2024", "0 8:30:00", {}, BlankInsideTime},
    {"PastTheDay", "05/03/2024", "25:00:00", {}, NoTimeOfDay},
    {"ThirteenPm", "05/03/2024", "13:00:00 PM", {}, NoTimeOfDay},
    {"PastTheHour", "05/03/2024", "08:60:00", {}, NoTimeOfDay},
    {"Empty", "05/03/2024", "", {}, NoTime},
    {"Letters", "05/03/2024", "8h30", {}, TimeNotHoursAndMinutes},
    {"LeadingZeros", "05/03/2024", "008:00:00", "20240305080000"},
    {"ThreeDigitHour", "05/03/2024", "108:30:00", {}, NoTimeOfDay},
    {"FourParts", "05/03/2024", "08:30:00:00", {}, TimeNotHoursAndMinutes},
};

// A layout, and its record for a clocking whose date and time mean `m`
// ("yyyymmddhhmmss"); none when the layout keeps the line aside for its own rule.
struct Format {
    const char* name;
    LineLayout layout;
    QByteArray (*record)(const QByteArray& m);
    // The layout's own rule keeps a time of two parts aside.
    bool wantsThreeParts = false;
    // The layout adds ten years to a date before 2005.
    bool tenYearRule = true;
};

QByteArray part(const QByteArray& m, int from, int length) {
    return m.mid(from, length);
}

// The hour without its leading zero, as KRONOS's export writes it.
QByteArray hourAsNumber(const QByteArray& m) {
    return QByteArray::number(part(m, 8, 2).toInt());
}

QByteArray kronosDate(const QByteArray& m) {
    return QByteArray::number(part(m, 6, 2).toInt()) + "/" + part(m, 4, 2) + "/" + part(m, 0, 4);
}

const Format Formats[] = {
    {"PayGlobal", payGlobalLine,
     [](const QByteArray& m) {
         return "0001.0002   00000001234 " + part(m, 0, 4) + "-" + part(m, 4, 2) + "-" +
                part(m, 6, 2) + "T" + part(m, 8, 2) + ":" + part(m, 10, 2) + ":" + part(m, 12, 2);
     }},
    {"PayrollMetrics", payrollMetricsLine,
     [](const QByteArray& m) {
         return "1234," + part(m, 0, 4) + "-" + part(m, 4, 2) + "-" + part(m, 6, 2) + " " +
                part(m, 8, 2) + ":" + part(m, 10, 2) + ":" + part(m, 12, 2);
     }},
    {"KronosExport", kronosExportLine,
     [](const QByteArray& m) {
         return "1234," + kronosDate(m) + "," + hourAsNumber(m) + ":" + part(m, 10, 2) + ",";
     },
     true},
    {"KronosArchive", kronosArchiveLine,
     [](const QByteArray& m) {
         return "1234," + kronosDate(m) + "," + part(m, 8, 2) + ":" + part(m, 10, 2) + ",1";
     },
     true},
    {"Amano", amanoLine,
     [](const QByteArray& m) {
         return "\x02"
                "21" +
                m.first(12) + QByteArray(10, ' ') + "1234" + QByteArray(36, ' ') + "\x17\r";
     }},
    {"DrakeV1", drakeLine,
     [](const QByteArray& m) {
         return "i," + part(m, 8, 4) + "," + part(m, 6, 2) + "/" + part(m, 4, 2) + "/" +
                part(m, 0, 4) + ",1234,002,,0,1,,,,,,0,,,,";
     }},
    {"Riteq", riteqLine,
     [](const QByteArray& m) {
         return "1,1234,SW," + m + ",,,,";
     }},
    {"Adp", adpEventLine,
     [](const QByteArray& m) {
         return "TEVEN|\"|\"|\"|\"1234|\"0002|\"P10|\"" + m.first(8) + "|\"" + m.sliced(8) +
                "|\"20240131|\"083005|\"|\"|\"|\"|\"";
     },
     false, false},
};

class TimeFormsTest : public kl::test::ExportFixture {
protected:
    LineVerdict layOut(LineLayout layout, const QByteArray& line, QByteArray& written) {
        context.fileTime = QDateTime(QDate(2024, 1, 31), QTime(8, 30, 5));
        RecordBuffer out(0);
        const LineVerdict verdict = layout(ClockingLine(line), context, out);
        written = out.bytes().toByteArray();
        return verdict;
    }

    LayoutContext context{app.log};
};

TEST_F(TimeFormsTest, EveryLayoutWritesTheTimeItMeansOrSaysWhyNot) {
    for (const Format& format : Formats) {
        for (const TimeForm& form : TimeForms) {
            SCOPED_TRACE(std::string(format.name) + " " + form.name);
            const QByteArray line = "0001.0002,I,1234," + form.date + "," + form.time + ",,1,,,,";
            QByteArray written;
            const LineVerdict verdict = layOut(format.layout, line, written);
            const bool twoParts = form.time.count(':') == 1;
            if (format.wantsThreeParts && twoParts) {
                EXPECT_EQ(verdict, LineVerdict::Refused);
                EXPECT_EQ(context.refusal, NoThreePartTime);
            } else if (form.means.isEmpty()) {
                EXPECT_EQ(verdict, LineVerdict::Refused);
                // KRONOS's own rule may see a bad time first.
                if (!format.wantsThreeParts || context.refusal != NoThreePartTime) {
                    EXPECT_EQ(context.refusal, form.reason);
                }
            } else {
                EXPECT_EQ(verdict, LineVerdict::Written);
                EXPECT_EQ(written, format.record(form.means));
            }
        }
    }
}

// The ten-year rule moves the day first and the end of the day then moves to the next day, so
// the minute before and the end of a day are a minute apart in every layout.
TEST_F(TimeFormsTest, TheTenYearRuleAndTheEndOfTheDayGiveOneDateForOneMoment) {
    const struct {
        QByteArray date;
        QByteArray time;
        QByteArray means;
        QByteArray meansWithoutTheRule;
    } cases[] = {
        {"31/12/2004", "24:00:00", "20150101000000", "20050101000000"},
        {"31/12/2004", "23:59:00", "20141231235900", "20041231235900"},
        {"28/02/2004", "24:00:00", "20140301000000", "20040229000000"},
    };
    for (const Format& format : Formats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format.name) + " " + c.date.toStdString() + " " +
                         c.time.toStdString());
            QByteArray written;
            EXPECT_EQ(layOut(format.layout, "0001.0002,I,1234," + c.date + "," + c.time + ",,1,,,,",
                             written),
                      LineVerdict::Written);
            EXPECT_EQ(written, format.record(format.tenYearRule ? c.means : c.meansWithoutTheRule));
        }
    }
}

// The formats that write a line's fields as they came cannot write another time than the one
// that came: a time that means another day or another hour is kept aside there, never written
// as the same day's midnight or twelve hours out.
TEST_F(TimeFormsTest, FormatsWritingTheTimeAsItCameKeepAsideWhatTheyCannotWriteSo) {
    for (const QByteArray time : {"24:00:00", "23:59:60", "08:00:00 PM", "14:07"}) {
        SCOPED_TRACE(time.toStdString());
        const QByteArray line = "0001.0002,I,1234,05/03/2024," + time + ",,1,,,,";
        for (const LineLayout layout : {txtLine, shiftharborLine, ascenderLine, byNameLine}) {
            QByteArray written;
            EXPECT_EQ(layOut(layout, line, written), LineVerdict::Refused);
        }
    }
}

// The rows of the payroll help's table of time forms, each a list of its cells' texts with the
// tags left out; the head row first.
QList<QStringList> helpTimeFormsTable() {
    QFile file(QStringLiteral(KL_HELP_SOURCE_FOLDER) + "/payroll-files.html");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const qsizetype start = page.indexOf("<table id=\"time-forms\"");
    const QString table = page.mid(start, page.indexOf("</table>", start) - start);
    const QRegularExpression cell("<t[hd]>(.*?)</t[hd]>");
    const QRegularExpression tag("<[^>]*>");
    QList<QStringList> rows;
    for (const QString& row : table.split("<tr>").mid(1)) {
        QStringList texts;
        for (const QRegularExpressionMatch& match : cell.globalMatch(row))
            texts << match.captured(1).remove(tag).simplified();
        rows << texts;
    }
    return rows;
}

// What the help says formats make of a time: its text in quotes, written as it stands; a time
// of day the format writes in its own form, perhaps "the next day"; or "kept aside: " and the
// reason the reject file gives.
struct HelpCell {
    QByteArray asItStands{};
    QByteArray means{};
    QString keptAsideFor{};
};

HelpCell readHelpCell(const QString& text) {
    if (text.startsWith('"') && text.endsWith('"'))
        return {.asItStands = text.mid(1, text.size() - 2).toLatin1()};
    if (text.startsWith("kept aside: "))
        return {.keptAsideFor = text.mid(12)};
    const QRegularExpressionMatch time =
        QRegularExpression("^(\\d\\d):(\\d\\d):(\\d\\d)( the next day)?$").match(text);
    if (!time.hasMatch())
        return {};
    return {.means = (time.capturedLength(4) ? "20240306" : "20240305") +
                     (time.captured(1) + time.captured(2) + time.captured(3)).toLatin1()};
}

// The help's table of times is what the program writes: every format its columns name lays
// out each time the clock gave on 5 March 2024 as the column says, or keeps it aside with the
// reason it gives.
TEST_F(TimeFormsTest, TheHelpsTableOfTimesIsWhatEachFormatWrites) {
    const QList<QStringList> rows = helpTimeFormsTable();
    ASSERT_GE(rows.size(), 2);
    const QStringList& head = rows.front();
    for (const QStringList& row : rows.mid(1)) {
        ASSERT_EQ(row.size(), head.size()) << row.join(" | ").toStdString();
        const QByteArray time = readHelpCell(row.front()).asItStands;
        ASSERT_FALSE(time.isEmpty()) << row.front().toStdString();
        const QByteArray line = "0001.0002,I,1234,05/03/2024," + time + ",,1,,,,";
        for (qsizetype column = 1; column < row.size(); ++column) {
            const HelpCell said = readHelpCell(row[column]);
            for (const QString& name : head[column].split(", ")) {
                SCOPED_TRACE(name.toStdString() + " given \"" + time.toStdString() + "\"");
                const ExportFormat& format = exportFormatOf(name);
                ASSERT_EQ(format.value, name) << "the program has no such format";
                context.clockName = FieldReplacement("Front Door");
                QByteArray written;
                const LineVerdict verdict = layOut(format.exportLayout, line, written);
                if (!said.keptAsideFor.isEmpty()) {
                    EXPECT_EQ(verdict, LineVerdict::Refused) << written.toStdString();
                    EXPECT_EQ(context.refusal, said.keptAsideFor);
                } else if (!said.asItStands.isEmpty()) {
                    ASSERT_EQ(verdict, LineVerdict::Written)
                        << QString(context.refusal).toStdString();
                    EXPECT_EQ(written.split(',').value(4).toStdString(),
                              said.asItStands.toStdString());
                } else {
                    ASSERT_FALSE(said.means.isEmpty()) << "unread: " << row[column].toStdString();
                    const auto record =
                        std::ranges::find(Formats, format.exportLayout, &Format::layout);
                    ASSERT_NE(record, std::end(Formats)) << "the test knows no record of it";
                    ASSERT_EQ(verdict, LineVerdict::Written)
                        << QString(context.refusal).toStdString();
                    EXPECT_EQ(written.toStdString(), record->record(said.means).toStdString());
                }
            }
        }
    }
}

// A cloud download's line has 12 fields, location and notes last: KRONOS writes it like the
// clocks' 11, and still keeps a line of 13 aside.
TEST_F(TimeFormsTest, KronosTakesTheCloudsTwelveFieldLine) {
    QByteArray written;
    EXPECT_EQ(layOut(kronosExportLine, "0001.0005,O,4002,14/01/2025,08:01:00,J1,J2,,,,1 2,late bus",
                     written),
              LineVerdict::Written);
    EXPECT_EQ(written, "4002,14/01/2025,8:01,J1");
    EXPECT_EQ(layOut(kronosArchiveLine,
                     "0001.0005,O,4002,14/01/2025,08:01:00,J1,J2,,,,1 2,late bus,x", written),
              LineVerdict::Refused);
}

// TXT (By Name) takes the cloud's line too, and writes its fields up to the eleventh.
TEST_F(TimeFormsTest, TxtByNameTakesTheCloudsTwelveFieldLine) {
    context.clockName = FieldReplacement("Front Door");
    QByteArray written;
    EXPECT_EQ(
        layOut(byNameLine, "0001.0005,O,4002,14/01/2025,08:01:00,J1,J2,,,,1 2,late bus", written),
        LineVerdict::Written);
    EXPECT_EQ(written, "Front Door,O,4002,14/01/2025,08:01:00,J1,J2,,,,1 2");
    EXPECT_EQ(
        layOut(byNameLine, "0001.0005,O,4002,14/01/2025,08:01:00,J1,J2,,,,1 2,late bus,x", written),
        LineVerdict::Refused);
}

} // namespace
