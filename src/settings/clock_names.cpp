/*
 * Builds the text by which a clock is named and reached: a zero-padded "site.clock" address from a
 * record's stored site and clock numbers, and a prefixed connection description chosen by device
 * family and connection letter. Every number is read through readWhole16, which sorts a failure
 * into a type-mismatch or an overflow fault; the overloads taking an index first look the clock up
 * through clockAt. Any fault goes to the ErrorReporter under Module, with the procedure and index,
 * and the caller gets empty text or false. funcReadClockGroupFromKestrelink fills
 * app.ClockGroupList from app.ClockTable with these addresses and the clocks' names.
 */
#include "settings/clock_names.h"

#include <cstdlib>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "model/device_family.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

const QString Module = QStringLiteral("basThisApp");

// The run-time error numbers these faults carried in the program's first life, kept so the
// reports read as before.

struct NumberFault {
    // The ErrorNumber value a report carries; 0 until readWhole16 or clockAt fills it.
    qint64 number = 0;
    QString description;
};

// Tries the 16-bit conversion first; only when it fails is the text checked again, so text that is
// not numeric at all becomes a type mismatch and numeric text that still did not convert becomes
// an overflow.
bool readWhole16(const QString& text, qint16& value, NumberFault& fault) {
    if (const std::optional<qint16> number = base::wholeNumber16(text)) {
        value = *number;
        return true;
    }
    if (!base::blnIsNumericText(text)) {
        fault = {base::ErrorNumber::TypeMismatch,
                 QStringLiteral("\"%1\" is not a number").arg(text)};
        return false;
    }
    fault = {base::ErrorNumber::Overflow,
             QStringLiteral("\"%1\" is outside -32768 to 32767").arg(text)};
    return false;
}

// Appends `number` in four digits at least, zeros in front, after its sign.
void appendFourDigits(QString& text, qint16 number) {
    // Widened to 32 bits before std::abs, because the magnitude of -32768 is 32768, which a qint16
    // cannot hold.
    const int magnitude = std::abs(qint32(number));
    if (number < 0)
        text += u'-';
    // Four digits up to 9999 and five above, so 42 gives "0042", -7 gives "-0007" and -32768 gives
    // "-32768".
    base::appendDigits(text, magnitude, magnitude >= 10'000 ? 5 : 4);
}

bool addressOf(const model::ClockRecord& clock, QString& address, NumberFault& fault) {
    qint16 site = 0;
    qint16 number = 0;
    // The site is read first, so when both numbers are bad the fault describes the site, and the
    // clock number is not read.
    if (!readWhole16(clock.SiteNumber, site, fault) ||
        !readWhole16(clock.ClockNumber, number, fault))
        return false;
    // Cleared only after both numbers read, so a failure leaves `address` as the caller passed it.
    address.clear();
    // Room for two signed five-digit numbers and their point, made once.
    address.reserve(13);
    appendFourDigits(address, site);
    address += u'.';
    appendFourDigits(address, number);
    return true;
}

void report(base::ErrorReporter& errors, const QString& procedure, const NumberFault& fault) {
    errors.subReportError(false, Module, procedure, QString(), fault.number, fault.description);
}

// The procedure `name` asked about the clock at `clockIndex`, as a report names it.
QString procedureText(QLatin1StringView name, qint32 clockIndex) {
    // For example "getClockNetworkID(3)" for the clock at index 3.
    return QStringLiteral("%1(%2)").arg(name).arg(clockIndex);
}

constexpr QLatin1StringView NetworkIdProcedure("getClockNetworkID");

// The clock at `clockIndex`, or null when there is none, reported as asked by `procedure`.
// These are asked for each line of a run's result file: the report's text is made only when
// there is a report.
const model::ClockRecord* clockAt(const std::vector<model::ClockRecord>& clocks,
                                  base::ErrorReporter& errors, qint32 clockIndex,
                                  QLatin1StringView procedure) {
    if (const model::ClockRecord* clock = findClock(clocks, clockIndex))
        return clock;
    report(errors, procedureText(procedure, clockIndex),
           {base::ErrorNumber::SubscriptOutOfRange,
            QStringLiteral("there is no clock %1 (%2 clocks)").arg(clockIndex).arg(clocks.size())});
    return nullptr;
}

} // namespace

bool formatClockAddress(const QString& siteNumber, const QString& clockNumber, QString& address,
                        QString& failure) {
    // A throwaway record carries the two texts so addressOf, which reads records, can serve bare
    // numbers too.
    model::ClockRecord clock;
    clock.SiteNumber = siteNumber;
    clock.ClockNumber = clockNumber;
    NumberFault fault;
    if (addressOf(clock, address, fault))
        return true;
    failure = fault.description;
    return false;
}

QString getClockNetworkID(state::AppContext& app, qint32 clockIndex) {
    return getClockNetworkID(app.ClockTable, app.reporter, clockIndex);
}

QString getClockNetworkID(const std::vector<model::ClockRecord>& clocks,
                          base::ErrorReporter& errors, qint32 clockIndex) {
    const model::ClockRecord* clock = clockAt(clocks, errors, clockIndex, NetworkIdProcedure);
    // A missing clock is reported once by clockAt; no second report is made here.
    return clock ? getClockNetworkID(*clock, clockIndex, errors) : QString();
}

QString getClockNetworkID(const model::ClockRecord& clock, qint32 clockIndex,
                          base::ErrorReporter& errors) {
    QString address;
    NumberFault fault;
    if (addressOf(clock, address, fault))
        return address;
    report(errors, procedureText(NetworkIdProcedure, clockIndex), fault);
    return QString();
}

QString getClockNetworkInfo(state::AppContext& app, qint32 clockIndex) {
    return getClockNetworkInfo(app.ClockTable, app.ExtDbSettings, app.reporter, clockIndex);
}

QString getClockNetworkInfo(const std::vector<model::ClockRecord>& clocks,
                            const model::ExtDbSettingsRecord& extDb, base::ErrorReporter& errors,
                            qint32 clockIndex) {
    const model::ClockRecord* clock =
        clockAt(clocks, errors, clockIndex, QLatin1StringView("getClockNetworkInfo"));
    if (!clock)
        return QString();
    // The device family is checked before the connection letter, so a cloud clock's letter is
    // never looked at.
    if (model::deviceFamilyFacts(clock->DeviceFamily).reachedThroughCloudService)
        return QStringLiteral("API:") + extDb.APIEndPointURL;
    // Upper-cased so that "n" and "N" pick the same branch.
    const QString letter = clock->ConnectionType.toUpper();
    if (letter == QLatin1String("S"))
        return QStringLiteral("Comm:") + clock->CommPort;
    if (letter == QLatin1String("N"))
        return QStringLiteral("IP:") + clock->IPAddress;
    if (letter == QLatin1String("D"))
        return QStringLiteral("Hostname:") + clock->HostName;
    if (letter == QLatin1String("M"))
        return QStringLiteral("Phone:") + clock->PhoneNumber;
    if (letter == QLatin1String("G"))
        return QStringLiteral("GPRS:") + clock->IPAddress;
    return QString();
}

bool funcReadClockGroupFromKestrelink(state::AppContext& app) {
    // The count and the list's size are set before the fill, so after a failure the count stays
    // the full clock count and the entries past the failing one stay default NamePair values.
    app.ClockGroupCount = qint32(app.ClockTable.size());
    app.ClockGroupList.assign(app.ClockTable.size(), model::NamePair{});
    for (qint32 i = 0; i < app.ClockGroupCount; ++i) {
        const model::ClockRecord& clock = app.ClockTable[i];
        NumberFault fault;
        // The address is written straight into the entry's Name; on a fault the loop stops at
        // once.
        if (!addressOf(clock, app.ClockGroupList[i].Name, fault)) {
            report(app.reporter, QStringLiteral("funcReadClockGroupFromKestrelink()"), fault);
            return false;
        }
        app.ClockGroupList[i].Value = clock.ClockName;
    }
    return true;
}

} // namespace kl::settings
