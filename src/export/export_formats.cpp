/*
 * Ties each format name the settings may hold to what the writers need for it: the line layouts of
 * its export and archive files, the checks telling whether a layout writes a line as it came, the
 * file names, the first lines and the flags. exportFormatOf looks a name up in the fixed table of
 * 14 entries, and FileNamePattern::form turns an entry's name pattern into a file name for a given
 * time.
 */
#include "export/export_formats.h"

#include <array>

#include <QLocale>

#include "export/adp_layout.h"
#include "export/delimited_layouts.h"
#include "export/fixed_layouts.h"
#include "export/riteq_layouts.h"

namespace kl::exporting {

namespace {

using L = QLatin1StringView;

// Stamps are QDateTime format text. DayStamp gives a four-digit year, a two-digit month and a
// two-digit day with no separators; MinuteStamp adds two-digit 24-hour hours and minutes.
constexpr L DayStamp("yyyyMMdd");
constexpr L MinuteStamp("yyyyMMddHHmm");
// First lines for the formats whose entries name them as exportFirstLine or archiveFirstLine;
// RITEQ and RITEQ v2 share RiteqFirstLine.
constexpr L KronosFirstLine("Employee ID,Scan Date,Scan Time,Cost Centre");
constexpr L PayrollMetricsFirstLine("Employee Number,Clock Time");
constexpr L RiteqFirstLine("TTIF=1.1");

// A pattern with no stamp, so form returns the name alone whatever the time.
constexpr FileNamePattern fixedName(L name) {
    return {name, {}, {}};
}

constexpr FileNamePattern archiveDayName(L prefix, L suffix) {
    return {prefix, DayStamp, suffix};
}

// Order matters: the first entry, TXT, is what exportFormatOf returns for any unknown name.
// Members an entry leaves out keep their defaults, so only TXT, CSV and MIZZISOFT give an
// exportAsItCame, and ADP gives no exportName. MIZZISOFT's archive stamp writes the quoted '_' as
// a literal underscore between a ten-digit stamp and an eight-digit one.
const std::array<ExportFormat, 14> Formats{{
    {.value = L("TXT"),
     .exportLayout = txtLine,
     .exportAsItCame = txtLineAsItCame,
     .exportName = fixedName(L("Transactions.txt")),
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = archiveDayName(L("Transactions_"), L(".txt"))},
    {.value = L("CSV"),
     .exportLayout = txtLine,
     .exportAsItCame = txtLineAsItCame,
     .exportName = fixedName(L("Transactions.csv")),
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = archiveDayName(L("Transactions_"), L(".csv"))},
    {.value = L("SHIFTHARBOR"),
     .exportLayout = shiftharborLine,
     .exportName = fixedName(L("Transactions.csv")),
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = archiveDayName(L("Transactions_"), L(".csv"))},
    {.value = L("Ascender"),
     .exportLayout = ascenderLine,
     .exportName = fixedName(L("Transactions.csv")),
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = archiveDayName(L("Transactions_"), L(".csv"))},
    {.value = L("MIZZISOFT"),
     .exportLayout = txtLine,
     .exportAsItCame = txtLineAsItCame,
     .exportName = {L("m"), L("yyMMddHHmm"), L(".dat")},
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = {L("m"), L("yyMMddHHmm'_'yyyyMMdd"), L(".dat")}},
    {.value = L("TXT (By Name)"),
     .exportLayout = byNameLine,
     .exportName = fixedName(L("TransactionsByName.txt")),
     .archiveLayout = byNameLine,
     .archiveName = fixedName(L("TransactionsByName.txt")),
     .needsClockName = true},
    {.value = L("PayGlobal"),
     .exportLayout = payGlobalLine,
     .exportName = fixedName(L("MasterClockFile.txt")),
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = archiveDayName(L("Transactions_"), L(".txt"))},
    {.value = L("Payroll Metrics"),
     .exportLayout = payrollMetricsLine,
     .exportName = fixedName(L("PayrollMetrics.csv")),
     .exportFirstLine = PayrollMetricsFirstLine,
     .archiveLayout = payrollMetricsLine,
     .archiveName = archiveDayName(L("PayrollMetrics_"), L(".csv")),
     .archiveFirstLine = PayrollMetricsFirstLine,
     .note = L("Payroll Metrics export")},
    {.value = L("KRONOS"),
     .exportLayout = kronosExportLine,
     .exportName = fixedName(L("Punches.txt")),
     .exportFirstLine = KronosFirstLine,
     .archiveLayout = kronosArchiveLine,
     .archiveName = archiveDayName(L("Punches_"), L(".txt")),
     .archiveFirstLine = KronosFirstLine},
    {.value = L("AMANO"),
     .exportLayout = amanoLine,
     .exportName = fixedName(L("amano.dat")),
     .archiveLayout = amanoLine,
     .archiveName = archiveDayName(L("amano_"), L(".dat"))},
    {.value = L("Drake v1"),
     .exportLayout = drakeLine,
     .exportName = fixedName(L("TRANS.MNT")),
     .archiveLayout = drakeLine,
     .archiveName = fixedName(L("TRANS.MNT"))},
    {.value = L("ADP"),
     .exportLayout = adpEventLine,
     .archiveLayout = plainArchiveLine,
     .archiveAsItCame = plainArchiveLineAsItCame,
     .archiveName = archiveDayName(L("Transactions_"), L(".txt")),
     .isAdp = true},
    {.value = L("RITEQ"),
     .exportLayout = riteqLine,
     .exportName = {L("Riteq"), MinuteStamp, L(".txt")},
     .exportFirstLine = RiteqFirstLine,
     .archiveLayout = riteqLine,
     .archiveName = {L("Riteq"), MinuteStamp, L(".txt")},
     .archiveFirstLine = RiteqFirstLine,
     .note = L("Riteq export")},
    {.value = L("RITEQ v2"),
     .exportLayout = riteqV2Line,
     .exportName = {L("Riteq"), MinuteStamp, L(".txt")},
     .exportFirstLine = RiteqFirstLine,
     .archiveLayout = riteqV2Line,
     .archiveName = {L("Riteq"), MinuteStamp, L(".txt")},
     .archiveFirstLine = RiteqFirstLine,
     .note = L("RITEQ v2 export"),
     .needsEmployees = true},
}};

} // namespace

QString FileNamePattern::form(const QDateTime& at) const {
    QString name = prefix;
    // An empty stamp adds nothing, leaving prefix plus suffix. The C locale keeps the digits, and
    // any names the stamp asks for, independent of the user's locale, so "Riteq" with MinuteStamp
    // and ".txt" gives "Riteq" followed by twelve digits and ".txt".
    if (!stamp.isEmpty())
        name += QLocale::c().toString(at, QString(stamp));
    return name + suffix;
}

const ExportFormat& exportFormatOf(const QString& transFileFormat) {
    // Compared without case, so "csv" or "Txt (by name)" finds its entry; an empty, unknown or
    // misspelt name falls through to TXT.
    for (const ExportFormat& format : Formats) {
        if (transFileFormat.compare(format.value, Qt::CaseInsensitive) == 0)
            return format;
    }
    return Formats.front();
}

} // namespace kl::exporting
