/*
 * Turns the work file of clockings into rows for two consumers. One path reads each non-blank
 * line, splits it, and passes rows of 10 or 11 fields to subInputTransactionAdd, collecting the
 * clockings and the refused lines with their reasons. The other path saves the split rows to a
 * versioned QDataStream file with subReadClockings, and funcSortClockings later reads that file
 * back and orders it by date and time. readClockingLines gives the matching raw lines: it skips
 * blank lines the same way, so a row's RowIndex is its place among them. The saved file must be
 * written before it is sorted.
 */
#include "external_db/clocking_readers.h"

#include <algorithm>

#include <QDataStream>
#include <QFile>

#include "external_db/clocking_fields.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"
#include "platform/text_lines.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

// The saved rows: a version word, then the rows as lists of texts.
constexpr quint32 SavedRowsVersion = 1;
constexpr qint32 MinimumFields = 10;
constexpr qint32 MaximumFields = 11;
constexpr qsizetype CardWidth = 5;

// Reads the work file's lines; a missing file has none.
bool readWorkLines(const QString& path, QStringList& lines, QString& failure) {
    // Missing counts as success with no lines, so a work file not yet created reads as empty; any
    // status other than Read fails, with the failure text set by the reader.
    const platform::TextReadStatus status = platform::readLatin1Lines(path, lines, failure);
    if (status == platform::TextReadStatus::Missing) {
        lines.clear();
        return true;
    }
    return status == platform::TextReadStatus::Read;
}

// Calls `take` with each line that is not blank and its fields, split at "," with double
// quotes.
template <typename Take> void forEachRow(const QStringList& lines, Take take) {
    QStringList fields;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // lastIndex is the index of the row's last field as blnParseRow reports it, so a row of 10
        // fields gives 9.
        qint32 lastIndex = -1;
        blnParseRow(line, u","_s, u"\""_s, fields, lastIndex);
        take(line, fields, lastIndex);
    }
}

} // namespace

bool subReadTempovantClockings(const QString& path, ClockingRead& read, QString& failure) {
    read = {};
    QStringList lines;
    if (!readWorkLines(path, lines, failure))
        return false;
    forEachRow(lines, [&](const QString& line, const QStringList& fields, qint32 lastIndex) {
        ClockingRefusal refusal = ClockingRefusal::WrongFieldCount;
        // Example: 10 fields give lastIndex 9 and 11 fields give 10; any other count keeps the
        // WrongFieldCount refusal and never reaches subInputTransactionAdd.
        if (lastIndex == MinimumFields - 1 || lastIndex == MaximumFields - 1) {
            ClockingFields clocking;
            for (int i = 0; i < MaximumFields; ++i)
                clocking[i] = fields.value(i);
            refusal = subInputTransactionAdd(clocking, line, read.clockings);
        }
        if (refusal != ClockingRefusal::None)
            read.refused.push_back({line, QString(refusalText(refusal))});
    });
    return true;
}

bool readClockingLines(const QString& workFilePath, QStringList& lines, QString& failure) {
    QStringList all;
    if (!readWorkLines(workFilePath, all, failure))
        return false;
    lines.clear();
    forEachRow(all, [&lines](const QString& line, const QStringList&, qint32) { lines << line; });
    return true;
}

bool subReadClockings(const QString& workFilePath, const QString& savedRowsPath, QString& failure) {
    // Removed first, so a read that fails or finds no rows leaves no saved file from an earlier
    // work file behind for the sort.
    QFile::remove(savedRowsPath);
    QStringList lines;
    if (!readWorkLines(workFilePath, lines, failure))
        return false;
    if (lines.isEmpty())
        return true;
    QList<QStringList> rows;
    forEachRow(lines, [&rows](const QString&, const QStringList& fields, qint32 lastIndex) {
        // Only fields 0 to lastIndex are saved as this row.
        rows.append(fields.mid(0, lastIndex + 1));
    });
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version word comes first so funcSortClockings can refuse a file written in another
    // layout.
    out << SavedRowsVersion << rows;
    if (out.status() != QDataStream::Ok) {
        failure = u"the rows could not be saved to "_s + savedRowsPath;
        return false;
    }
    // Written like every file of the program folder: in one step, with its modes.
    return platform::replaceFileAtomically(savedRowsPath, bytes, platform::PrivateFileMode,
                                           failure);
}

bool funcSortClockings(const QString& savedRowsPath, std::vector<ExtDbBulkRecord>& bulk,
                       QString& failure) {
    bulk.clear();
    QByteArray bytes;
    if (!platform::readWholeFile(savedRowsPath, platform::FileTrust::OwnFile, bytes, failure))
        return false;
    QDataStream in(bytes);
    quint32 version = 0;
    QList<QStringList> rows;
    in >> version >> rows;
    // A short, damaged or differently versioned file fails here, and bulk stays empty.
    if (in.status() != QDataStream::Ok || version != SavedRowsVersion) {
        failure = u"the saved rows in "_s + savedRowsPath + u" cannot be read"_s;
        return false;
    }
    // The order goes by the time to the second; the bulk table keeps whole minutes.
    struct Keyed {
        ExtDbBulkRecord entry;
        QTime exactTime;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        Keyed& k = keyed.emplace_back();
        // RowIndex is the row's place in the saved file, taken before sorting, so after the sort
        // it still points at the matching entry of readClockingLines.
        k.entry.RowIndex = static_cast<qint32>(r);
        k.entry.ClockText = row.value(0);
        // Example: card "42" becomes "00042"; a card of five or more characters is kept as it is.
        k.entry.CardNumber = row.value(2).rightJustified(CardWidth, u'0');
        // A date that cannot be read stays invalid and sorts last; an unreadable time is
        // midnight.
        if (!readClockingDate(row.value(3), k.entry.ClockingDate))
            k.entry.ClockingDate = QDate();
        if (!readClockingTime(row.value(4), k.exactTime))
            k.exactTime = QTime(0, 0);
        // Example: 08:30:45 is stored as 08:30, while the sort below still places it after
        // 08:30:10.
        k.entry.ClockingTime = QTime(k.exactTime.hour(), k.exactTime.minute());
    }
    // Valid dates come before invalid ones, then the earlier date, then the earlier exact time;
    // stable_sort keeps file order among rows that tie on all of these.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.ClockingDate.isValid() != b.entry.ClockingDate.isValid())
            return a.entry.ClockingDate.isValid();
        if (a.entry.ClockingDate != b.entry.ClockingDate)
            return a.entry.ClockingDate < b.entry.ClockingDate;
        return a.exactTime < b.exactTime;
    });
    bulk.reserve(keyed.size());
    for (Keyed& k : keyed)
        bulk.push_back(std::move(k.entry));
    return true;
}

} // namespace kl::external_db
