/*
 * Holds the rules of the clock window's profile. It provides the connection and model choice lists
 * and copies a ClockRecord into editable ProfileEntries. It decides which families and connection
 * rows show or use a remote port. validateTimeClock checks the entries in a fixed order and writes
 * them into the record only after every check passes. rebuiltClockTable and clockTableIndex map
 * the window's working list, where removed clocks stay with Kept false, onto the saved table.
 */
#include "clocks/clock_profile_rules.h"

#include <QRegularExpression>

#include "base/value_helpers.h"
#include "device_common/clock_address_check.h"
#include "model/device_family.h"

namespace kl::clocks {

using namespace Qt::StringLiterals;

namespace {

// The timeout stored when the typed text is not a number from 1 to 32767.
constexpr qint16 FallbackTimeoutSeconds = 10;
constexpr qint32 MaxSiteOrClock = 9999;
constexpr qint32 MaxPort = 65535;

// The number of a text of at most nine digits (blanks around them allowed), or -1.
qint32 digitsValue(const QString& text) {
    const QString trimmed = text.trimmed();
    // The nine-digit cap keeps toInt inside the int range; any ten-digit text gives -1.
    return trimmed.size() <= 9 && base::isAsciiDigits(trimmed) ? trimmed.toInt() : -1;
}

// The site and clock rules share their shape: required, then digits in range.
bool checkNumberField(const QString& text, const QString& what, const QString& field,
                      QString& stored, ProfileProblem& problem) {
    if (text.trimmed().isEmpty()) {
        problem = {what + u" setting required!"_s, field};
        return false;
    }
    const qint32 value = digitsValue(text);
    // "00012" passes and is stored as "12". "10000" is out of range but is reported as a
    // formatting problem, not a range problem.
    if (value < 0 || value > MaxSiteOrClock) {
        problem = {what + u" setting formating problem!"_s, field};
        return false;
    }
    stored = QString::number(value);
    return true;
}

QString withoutCommas(QString text) {
    return text.remove(u',');
}

// The port as a save stores it is asked to pass the run's rule; the window says in its own
// words which way it fails.
bool checkRemotePort(const QString& text, ProfileProblem& problem) {
    const QString field = u"txtRemoteIpPort"_s;
    // Commas are removed before checking, as the save removes them, so "8,080" is checked as
    // "8080".
    const QString stored = withoutCommas(text.trimmed());
    if (stored.isEmpty()) {
        problem = {u"Remote Port# required!"_s, field};
        return false;
    }
    if (device_common::isTcpPort(stored))
        return true;
    // When isTcpPort refuses the port, the message depends on the text. A digits-only number
    // outside 1 to 65535, such as "0" or "70000", gets the range message. Any other text, such as
    // "80a", gets the formatting message.
    const qint32 value = digitsValue(stored);
    if (value >= 0 && (value < 1 || value > MaxPort))
        problem = {u"Remote Port# range (1 - 65535) required!"_s, field};
    else
        problem = {u"Remote Port# formating problem!"_s, field};
    return false;
}

qint16 timeoutSecondsOf(const QString& text) {
    bool valid = false;
    const qint32 seconds = base::lngStrToLong(text, valid);
    // The result must fit qint16. Zero, negatives, values over 32767 and unreadable text all give
    // 10.
    return valid && seconds >= 1 && seconds <= 32767 ? qint16(seconds) : FallbackTimeoutSeconds;
}

// The facts of the chosen family; none chosen reads as the legacy family.
const model::DeviceFamilyFacts& factsOf(std::optional<model::DeviceFamily> family) {
    return model::deviceFamilyFacts(family.value_or(model::DeviceFamily::Legacy));
}

bool checkAddress(const ProfileEntries& e, const QString& letter, ProfileProblem& problem) {
    // Cloud families skip the address checks entirely.
    if (factsOf(e.deviceFamily).reachedThroughCloudService)
        return true;
    // Only "D" and "N" are checked. The letter given is the row's stored letter, so every row
    // whose stored letter is "N" meets the IP address check.
    if (letter == u"D"_s) {
        if (e.hostName.trimmed().isEmpty()) {
            problem = {u"Hostname needs to be set!"_s, u"txtHostname"_s};
            return false;
        }
        if (!device_common::canNameHost(withoutCommas(e.hostName.trimmed()))) {
            problem = {u"Hostname is not valid!"_s, u"txtHostname"_s};
            return false;
        }
    } else if (letter == u"N"_s) {
        // The emptiness test is not trimmed, unlike the hostname's, so an address of blanks goes
        // on to the validity check.
        if (e.ipAddress.isEmpty()) {
            problem = {u"IP address needs to be set!"_s, u"txtIPadd"_s};
            return false;
        }
        if (!device_common::isIPv4Address(withoutCommas(e.ipAddress))) {
            problem = {u"IP address is not valid!"_s, u"txtIPadd"_s};
            return false;
        }
    }
    return true;
}

// Some families log in with a user name and password, some with a password alone.
bool checkCredentials(const ProfileEntries& e, ProfileProblem& problem) {
    const model::DeviceFamilyFacts& facts = factsOf(e.deviceFamily);
    if (facts.needsUserName && e.userName.isEmpty()) {
        problem = {u"Username needs to be set!"_s, u"txtUsername"_s};
        return false;
    }
    // An empty password is refused only when passwordTyped is set.
    if (facts.needsPassword && e.passwordTyped && e.password.isEmpty()) {
        problem = {u"Password needs to be set!"_s, u"txtPassword"_s};
        return false;
    }
    return true;
}

} // namespace

const QList<ConnectionChoice>& connectionChoices() {
    // A record's ConnectionType is matched case-insensitively against each row's letter. The
    // number is the row's default timeout in seconds. The row order is also the order connection
    // types sort in the clock list.
    static const QList<ConnectionChoice> choices = {
        {u"Ethernet - WiFi"_s, u"N"_s, u"N"_s, u"IP Address:"_s, 3},
        {u"RS232 Serial"_s, u"S"_s, u"S"_s, u"Comm Port:"_s, 10},
        {u"Dialup Modem"_s, u"M"_s, u"N"_s, u"Phone#:"_s, 10},
        {u"GPRS Modem"_s, u"G"_s, u"N"_s, u"GPRS IP:"_s, 30},
        {u"Hostname(DNS)"_s, u"D"_s, u"D"_s, u"Hostname:"_s, 5}};
    return choices;
}

const QList<Choice>& modelChoices() {
    // Built once from the family table, with each row carrying its family's number as itemData.
    static const QList<Choice> choices = [] {
        QList<Choice> rows;
        for (const model::DeviceFamilyFacts& facts : model::deviceFamilyTable())
            rows.append({QString::fromLatin1(facts.name), qint16(facts.family)});
        return rows;
    }();
    return choices;
}

ProfileEntries profileEntriesOf(const model::ClockRecord& clock) {
    ProfileEntries e;
    e.name = clock.ClockName;
    e.enabled = clock.Enabled;
    // A family the list does not carry is served as a legacy clock, so it shows as one.
    e.deviceFamily = model::deviceFamilyFacts(clock.DeviceFamily).family;
    e.serialNumber = clock.SerialNumber;
    e.timeZoneIndex = clock.TimeZoneIndex;
    // Ethernet is the fallback when no row matches. If several rows match, the later one wins.
    e.connectionRow = ConnectionRow::Ethernet;
    for (qint32 row = 0; row < connectionChoices().size(); ++row) {
        if (clock.ConnectionType.compare(connectionChoices()[row].letter, Qt::CaseInsensitive) == 0)
            e.connectionRow = row;
    }
    e.ipAddress = clock.IPAddress;
    e.phoneNumber = clock.PhoneNumber;
    e.commPort = clock.CommPort;
    e.hostName = clock.HostName;
    // An empty stored port shows the family's usual port.
    e.remotePort =
        clock.RemotePort.isEmpty()
            ? QString::fromLatin1(model::deviceFamilyFacts(clock.DeviceFamily).usualRemotePort)
            : clock.RemotePort;
    e.userName = clock.UserName;
    e.password = clock.Password;
    // A stored timeout of 0 counts as unset and shows the row's default, for example 3 for the
    // Ethernet row.
    e.timeout = QString::number(clock.TimeoutSeconds != 0
                                    ? clock.TimeoutSeconds
                                    : connectionChoices()[e.connectionRow].defaultTimeoutSeconds);
    e.site = clock.SiteNumber;
    e.clock = clock.ClockNumber;
    return e;
}

namespace {

bool tcpRow(qint32 row) {
    return row == ConnectionRow::Ethernet || row == ConnectionRow::HostName;
}

model::RemotePortEntry portEntryOf(std::optional<model::DeviceFamily> family) {
    // With no family chosen, the entry is Never, so the port is neither shown nor checked.
    return family ? model::deviceFamilyFacts(*family).remotePortEntry
                  : model::RemotePortEntry::Never;
}

} // namespace

bool remotePortApplies(std::optional<model::DeviceFamily> family, qint32 row) {
    return tcpRow(row) && portEntryOf(family) == model::RemotePortEntry::OnTcp;
}

bool remotePortShown(std::optional<model::DeviceFamily> family, qint32 row) {
    // Fixed families show the port on every row, but it is never checked; validateTimeClock stores
    // their usual port instead.
    return remotePortApplies(family, row) || portEntryOf(family) == model::RemotePortEntry::Fixed;
}

QString portAfterModelChange(const QString& shownPort, bool typedByUser,
                             model::DeviceFamily family) {
    // A typed port survives a model change only when the new family takes a port on TCP rows;
    // otherwise the family's usual port replaces it.
    if (typedByUser &&
        model::deviceFamilyFacts(family).remotePortEntry == model::RemotePortEntry::OnTcp)
        return shownPort;
    return QString::fromLatin1(model::deviceFamilyFacts(family).usualRemotePort);
}

bool validateTimeClock(const ProfileEntries& e, const QString& integrationMode,
                       model::ClockRecord& clock, ProfileProblem& problem) {
    QString site;
    QString clockNumber;
    // The checks run as site, port, clock, name, address, then credentials, and only the first
    // problem is reported.
    if (!checkNumberField(e.site, u"Site"_s, u"txtSite"_s, site, problem))
        return false;
    if (remotePortApplies(e.deviceFamily, e.connectionRow) &&
        !checkRemotePort(e.remotePort, problem))
        return false;
    if (!checkNumberField(e.clock, u"Clock"_s, u"txtClock"_s, clockNumber, problem))
        return false;
    // In PeopleSoft mode, letter case aside, a clock must have a name.
    if (integrationMode.compare(u"PeopleSoft"_s, Qt::CaseInsensitive) == 0 &&
        e.name.trimmed().isEmpty()) {
        problem = {u"Clock name need to be set!"_s, u"txtName"_s};
        return false;
    }
    // A row outside the list is stored as "N".
    const QString letter = e.connectionRow >= 0 && e.connectionRow < connectionChoices().size()
                               ? connectionChoices()[e.connectionRow].storedLetter
                               : u"N"_s;
    if (!checkAddress(e, letter, problem) || !checkCredentials(e, problem))
        return false;

    // Nothing is written until every check has passed, so a refusal leaves `clock` unchanged.
    clock.SiteNumber = site;
    clock.ClockNumber = clockNumber;
    clock.TimeoutSeconds = timeoutSecondsOf(e.timeout);
    const model::DeviceFamilyFacts& facts = factsOf(e.deviceFamily);
    // Fixed families always store their usual port, whatever was typed.
    clock.RemotePort = facts.remotePortEntry == model::RemotePortEntry::Fixed
                           ? QString::fromLatin1(facts.usualRemotePort)
                           : withoutCommas(e.remotePort.trimmed());
    clock.ClockName = withoutCommas(e.name);
    clock.IPAddress = withoutCommas(e.ipAddress);
    clock.PhoneNumber = withoutCommas(e.phoneNumber);
    clock.CommPort = withoutCommas(e.commPort);
    clock.HostName = withoutCommas(e.hostName.trimmed());
    clock.SerialNumber = withoutCommas(e.serialNumber);
    clock.UserName = e.userName;
    clock.Password = e.password;
    clock.ConnectionType = letter;
    clock.Enabled = e.enabled;
    // A negative time zone index is stored as 0.
    clock.TimeZoneIndex = qint16(qMax(e.timeZoneIndex, 0));
    clock.DeviceFamily = e.deviceFamily.value_or(model::DeviceFamily::Legacy);
    return true;
}

// Clocks not kept are dropped. A kept clock whose letter matches a row is given that row's stored
// letter; a letter no row carries stays as it is.
std::vector<model::ClockRecord> rebuiltClockTable(const std::vector<model::ClockRecord>& working) {
    std::vector<model::ClockRecord> table;
    for (const model::ClockRecord& clock : working) {
        if (!clock.Kept)
            continue;
        table.push_back(clock);
        for (const ConnectionChoice& choice : connectionChoices()) {
            if (clock.ConnectionType.compare(choice.letter, Qt::CaseInsensitive) == 0)
                table.back().ConnectionType = choice.storedLetter;
        }
    }
    return table;
}

// Counts the kept clocks before `position`. For [kept, removed, kept], position 2 gives 1. A
// position past the end counts every kept clock.
qint32 clockTableIndex(const std::vector<model::ClockRecord>& working, qint32 position) {
    qint32 index = 0;
    for (qint32 earlier = 0; earlier < position && size_t(earlier) < working.size(); ++earlier)
        index += working[size_t(earlier)].Kept ? 1 : 0;
    return index;
}

// Only the direction mode and the five direction keys are copied; every other field of `to` stays.
void copyDirectionSettings(const model::ClockRecord& from, model::ClockRecord& to) {
    to.DirectionModeComplex = from.DirectionModeComplex;
    to.ClockInKey = from.ClockInKey;
    to.ClockOutKey = from.ClockOutKey;
    to.UnpaidBreakKey = from.UnpaidBreakKey;
    to.PaidBreakKey = from.PaidBreakKey;
    to.TransferKey = from.TransferKey;
}

bool isHostName(const QString& text) {
    // Each label is 1 to 63 letters, digits or hyphens and neither starts nor ends with a hyphen.
    // Empty labels, as in "a..b" or a trailing dot, fail, and so does a whole name over 253
    // characters.
    static const QRegularExpression label(u"^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"_s);
    if (text.isEmpty() || text.size() > 253)
        return false;
    for (const QString& part : text.split(u'.')) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

} // namespace kl::clocks
