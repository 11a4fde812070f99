#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "export/employee_mapping.h"
#include "export/export_formats.h"
#include "export_fixture.h"
#include "settings/employee_file.h"
#include "support/earlier_versions.h"

using namespace kl::exporting;

namespace {

// Every payroll format, TXT once more with the notes written.
const char* const Formats[] = {"TXT",       "CSV",           "SHIFTHARBOR", "Ascender",
                               "MIZZISOFT", "TXT (By Name)", "PayGlobal",   "Payroll Metrics",
                               "KRONOS",    "AMANO",         "Drake v1",    "ADP",
                               "RITEQ",     "RITEQ v2",      "TXT notes on"};

// One record of the table: the format, the export or its archive copy, and the line given.
using RecordKey = QString;

RecordKey keyOf(const QString& format, const char* file, const QByteArray& line) {
    return format + u'\t' + QLatin1StringView(file) + u'\t' + QString::fromLatin1(line);
}

// What a layout made of a line: its record, control characters shown, or "-" when it kept
// the line aside.
QString shownRecord(LineVerdict verdict, const RecordBuffer& out) {
    if (verdict != LineVerdict::Written)
        return QStringLiteral("-");
    return lineForLog(QString::fromLatin1(out.bytes()));
}

class PayrollSideBySideTest : public kl::test::ExportFixture {
protected:
    PayrollSideBySideTest() {
        writeEmployees({"1001", "12345", "AB12", "2001", "3001", "4002"});
        folder.writeFile("data/employee_mapping.txt", "1001,P1001,SYD\r\n2001,P2001,MEL\r\n");
        EXPECT_TRUE(kl::settings::blnGetEmployeeFile(app));
        QString failure;
        EXPECT_TRUE(blnGetRiteqEmployeeMappingDetails(app, failure));
        employees.build(app.EmployeeTable);
    }

    // Every standard line through every format's export and archive layouts.
    QMap<RecordKey, QString> records() {
        QFile file(kl::test::earlierVersionFile("standard_clockings.txt"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QMap<RecordKey, QString> table;
        for (const QString format : Formats) {
            const bool notes = format.endsWith(u" notes on");
            const ExportFormat& row = exportFormatOf(notes ? QStringLiteral("TXT") : format);
            const struct {
                const char* name;
                LineLayout layout;
            } files[] = {{"export", row.exportLayout}, {"archive", row.archiveLayout}};
            for (const QByteArray& line : lines) {
                if (line.trimmed().isEmpty())
                    continue;
                for (const auto& f : files) {
                    LayoutContext context(app.log);
                    context.notesEnabled = notes;
                    context.clockName = FieldReplacement("Front Door");
                    context.employees = &employees;
                    context.fileTime = QDateTime(QDate(2024, 1, 31), QTime(8, 30, 5));
                    RecordBuffer out(0);
                    const LineVerdict verdict = f.layout(ClockingLine(line), context, out);
                    table.insert(keyOf(format, f.name, line), shownRecord(verdict, out));
                }
            }
        }
        return table;
    }

    kl::model::EmployeeCardIndex employees;
};

// The standard clockings of every family, in every format, against what the version before
// wrote of them: a record it wrote stays byte for byte the same. A line it kept aside may be
// written now. The table was written by this test at that version (KL_RECORD_PAYROLL_RECORDS
// names the file to write).
TEST_F(PayrollSideBySideTest, EveryRecordTheVersionBeforeWroteStaysTheSame) {
    const QMap<RecordKey, QString> now = records();
    if (const QByteArray record = qgetenv("KL_RECORD_PAYROLL_RECORDS"); !record.isEmpty()) {
        QFile out(QString::fromLocal8Bit(record));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (auto entry = now.begin(); entry != now.end(); ++entry)
            out.write((entry.key() + u'\t' + entry.value() + u'\n').toLatin1());
        return;
    }
    QFile file(kl::test::earlierVersionFile("35317aa9/payroll_records.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qsizetype compared = 0;
    for (const QByteArray& entry : file.readAll().split('\n')) {
        if (entry.isEmpty())
            continue;
        const QString text = QString::fromLatin1(entry);
        const qsizetype lastTab = text.lastIndexOf(u'\t');
        const RecordKey key = text.first(lastTab);
        const QString before = text.sliced(lastTab + 1);
        ASSERT_TRUE(now.contains(key)) << key.toStdString();
        if (before == u"-")
            continue;
        EXPECT_EQ(now.value(key), before) << key.toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

} // namespace
