/*
 * Builds the ADP export file: it checks the ID settings that go into the file name, forms a file
 * name that is not yet taken, then writes the HEADR record, one TEVEN record per clocking line and
 * the TRAIL record. The time adpFileNameWithWait returns in `fileTime` is the one to pass to
 * adpHeaderRecord and to keep as the context's fileTime, so the name, the header and every event
 * record carry the same file time. The trailer count must be the number of TEVEN records actually
 * written.
 */
#include "export/adp_layout.h"

#include <chrono>

#include <QFileInfo>
#include <QLocale>

#include "export/destination_file.h"
#include "export/line_reading.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/safe_file_name.h"
#include "settings/running_version.h"

namespace kl::exporting {

namespace {

// Follows every item of a record.
constexpr QByteArrayView ItemEnd("|\"");

// The fields the records take, a date and a time read for what it means; the card and the
// clock number go into items that a quote would end early.
constexpr LineRules AdpRules{{.minFields = 5, .validDate = true, .time = TimeRule::AnyForm},
                             fieldSet({1, 3, 4, 5})};

// Together these bound the wait for a free name to about 21 × 100 ms, roughly two seconds.
constexpr int NameAttempts = 21;
constexpr std::chrono::milliseconds NameAttemptPause{100};

// The C locale keeps digits and formats the same whatever the user's locale is.
QByteArray stamp(const QDateTime& at, const QString& format) {
    return QLocale::c().toString(at, format).toLatin1();
}

template <typename Out> void appendItem(Out& record, QByteArrayView item) {
    record += item;
    record += ItemEnd;
}

QByteArrayView directionCode(QByteArrayView direction) {
    if (direction.size() == 1) {
        // Clearing bit 0x20 folds lower case onto upper case: "o" (0x6F) becomes 'O' (0x4F) and
        // gives P20. Any text that is not exactly one character, including an empty one, gives
        // P01.
        switch (direction[0] & ~0x20) {
        case 'I':
        case 'F':
            return "P10";
        case 'O':
        case 'R':
            return "P20";
        default:
            break;
        }
    }
    return "P01";
}

} // namespace

bool adpFileNamePartsAreSafe(const AdpSlotSettings& slot, RuntimeFailure& failure) {
    // Pairs each setting's name with a reference to its value, so the message can name the
    // setting. An empty value passes.
    const struct {
        const char* key;
        const QString& value;
    } parts[] = {{"ServerID", slot.ServerID}, {"ClientID", slot.ClientID}};
    for (const auto& part : parts) {
        if (!part.value.isEmpty() && !platform::isSafeNamePart(part.value)) {
            failure = {base::ErrorNumber::PathFileAccess,
                       QStringLiteral("The ADP %1 \"%2\" cannot be part of a file name: only "
                                      "letters, digits, \"_\" and \"-\" can")
                           .arg(QLatin1String(part.key), part.value)};
            return false;
        }
    }
    return true;
}

QString adpFileName(const AdpSlotSettings& slot, const QDateTime& fileTime) {
    return slot.ServerID + QLatin1Char('_') +
           QLocale::c().toString(fileTime, QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') +
           slot.ClientID + QStringLiteral(".SAP");
}

QString adpFileNameWithWait(const AdpSlotSettings& slot, const QString& folder, int counter,
                            QDateTime& fileTime) {
    fileTime = platform::Clock::now();
    QString name = numberedName(adpFileName(slot, fileTime), counter);
    for (int attempt = 0;
         attempt < NameAttempts && QFileInfo::exists(destinationPath(folder, name)); ++attempt) {
        fileTime = platform::Clock::now();
        name = numberedName(adpFileName(slot, fileTime), counter);
        // The condition is never true, so every pause lasts its whole 100 ms.
        platform::waitFor([] { return false; }, NameAttemptPause);
    }
    return name;
}

bool adpHeaderRecord(const AdpSlotSettings& slot, const QString& fileName,
                     const QDateTime& fileTime, QByteArray& record, RuntimeFailure& failure) {
    // The upper-cased client name fills two items of the header.
    const QByteArray clientName = slot.ClientName.toUpper().toLatin1();
    const QByteArray items[] = {
        "HEADR",
        clientName,
        clientName,
        slot.ContactName.toLatin1(),
        slot.ContactPhone.toLatin1(),
        slot.ContactEmail.toLatin1(),
        fileName.toLatin1(),
        stamp(fileTime, QStringLiteral("yyyyMMdd")),
        stamp(fileTime, QStringLiteral("HHmmss")),
        slot.ADPTestMode ? "T" : "P",
        settings::strRunningVersion().toLatin1(),
        {},
        {},
    };
    // Cleared first so a reused buffer keeps nothing from before. On failure it holds only the
    // items ahead of the bad one.
    record.clear();
    for (const QByteArray& item : items) {
        // Every item is checked, the fixed ones and the version included.
        if (hasUnsafeCharacter(item)) {
            failure = {base::ErrorNumber::PathFileAccess,
                       QStringLiteral("An ADP header setting holds a quote or a control "
                                      "character: ") +
                           QString::fromLatin1(item)};
            return false;
        }
        appendItem(record, item);
    }
    return true;
}

LineVerdict adpEventLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingMoment moment;
    // A refused line appends nothing to `out`.
    if (!takeLine(line, AdpRules, context, moment))
        return LineVerdict::Refused;
    appendItem(out, "TEVEN");
    appendItem(out, {});
    appendItem(out, {});
    appendItem(out, {});
    appendItem(out, line.field(3));
    appendItem(out, rightText(line.field(1), 4));
    appendItem(out, directionCode(line.field(2)));
    // The date is a single item of 4+2+2 zero-padded digits with no separator, closed by one
    // ItemEnd. The time below is built the same way from 2+2+2 digits.
    out.appendNumber(moment.date.year, 4);
    out.appendNumber(moment.date.month, 2);
    out.appendNumber(moment.date.day, 2);
    out += ItemEnd;
    out.appendNumber(moment.time.hour, 2);
    out.appendNumber(moment.time.minute, 2);
    out.appendNumber(moment.time.second, 2);
    out += ItemEnd;
    // These two items carry the file's time, not the clocking's.
    appendItem(out, stamp(context.fileTime, QStringLiteral("yyyyMMdd")));
    appendItem(out, stamp(context.fileTime, QStringLiteral("HHmmss")));
    for (int empty = 0; empty < 4; ++empty)
        appendItem(out, {});
    return LineVerdict::Written;
}

QByteArray adpTrailerRecord(qsizetype eventCount) {
    QByteArray record("TRAIL");
    record += ItemEnd;
    // Ten events give "12". No ItemEnd follows the count.
    record += QByteArray::number(eventCount + 2);
    return record;
}

} // namespace kl::exporting
