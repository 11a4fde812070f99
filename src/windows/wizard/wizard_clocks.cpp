/*
 * Turns the wizard's answers into rows of the clock table. The cloud clock goes at the first
 * position the wizard fills, and each terminal goes at its own position. Both writers first set
 * the fields every wizard clock shares, then the fields their kind decides. They take the clock
 * number last, once the table already holds the new row, so the number search sees the table as it
 * will stand.
 */
#include "windows/wizard/wizard_clocks.h"

#include "clocks/clock_addresses.h"

namespace kl::windows::wizard {

using namespace Qt::StringLiterals;

namespace {

const QString WizardSite = u"1"_s;
const QString NotApplicable = u"NA"_s;
constexpr qint16 WizardTimeoutSeconds = 10;

// Every wizard clock is enabled and kept, on site 1 with a 10-second timeout, with no phone
// number, serial number or credentials. Only the user name is carried over, and this overwrites
// whatever the row held before.
void fillCommonFields(model::ClockRecord& clock, const QString& userName) {
    clock.Enabled = true;
    clock.Kept = true;
    clock.SiteNumber = WizardSite;
    clock.TimeoutSeconds = WizardTimeoutSeconds;
    clock.PhoneNumber = NotApplicable;
    clock.SerialNumber.clear();
    clock.UserName = userName;
    clock.UndecryptedUserName.clear();
    clock.Password.clear();
    clock.UndecryptedPassword.clear();
    clock.Field9 = 0;
}

// Serial gives S and host name gives D. TCP/IP and no choice both fall through to N, the same
// letter the cloud clock is given.
QString connectionLetter(NetworkChoice network) {
    switch (network) {
    case NetworkChoice::Serial:
        return u"S"_s;
    case NetworkChoice::HostName:
        return u"D"_s;
    case NetworkChoice::TcpIp:
    case NetworkChoice::None:
        break;
    }
    return u"N"_s;
}

} // namespace

void storeCloudClock(std::vector<model::ClockRecord>& table, size_t firstPosition,
                     qint16 timeZoneIndex, const QString& userName) {
    // Cuts the table back to the first wizard position, or pads it with default records if it is
    // shorter, so push_back lands exactly at firstPosition.
    table.resize(firstPosition);
    model::ClockRecord clock;
    fillCommonFields(clock, userName);
    clock.ClockName = u"Tempovant Cloud"_s;
    clock.TimeZoneIndex = timeZoneIndex;
    clock.ConnectionType = u"N"_s;
    clock.CommPort = NotApplicable;
    clock.IPAddress = u"192.168.1.250"_s;
    clock.DeviceFamily = model::DeviceFamily::Cloud;
    clock.HostName = NotApplicable;
    clock.RemotePort = u"3001"_s;
    table.push_back(clock);
    // The number is looked up only after the push, so the search already sees the cloud clock's
    // row at firstPosition.
    table.back().ClockNumber = kl::clocks::freeClockNumber(table, WizardSite, firstPosition);
}

void removeCloudClock(std::vector<model::ClockRecord>& table, size_t firstPosition) {
    if (firstPosition < table.size() &&
        table[firstPosition].DeviceFamily == model::DeviceFamily::Cloud)
        table.erase(table.begin() + qsizetype(firstPosition));
}

void storeTerminal(std::vector<model::ClockRecord>& table, size_t position,
                   const TerminalAnswers& answers, const QString& userName) {
    table.resize(position + 1);
    model::ClockRecord& clock = table[position];
    fillCommonFields(clock, userName);
    clock.ClockName = answers.name;
    clock.TimeZoneIndex = answers.timeZoneIndex;
    clock.ConnectionType = connectionLetter(answers.network);
    // Serial rows count from 0 but ports from 1: row 0 stores port 1 and row 4 stores port 5.
    clock.CommPort = answers.network == NetworkChoice::Serial
                         ? QString::number(answers.serialPortRow + 1)
                         : NotApplicable;
    clock.IPAddress =
        answers.network == NetworkChoice::TcpIp ? answers.ipAddress.trimmed() : NotApplicable;
    clock.HostName =
        answers.network == NetworkChoice::HostName ? answers.hostName.trimmed() : NotApplicable;
    clock.DeviceFamily = answers.family;
    // A cloud-family terminal gets no remote port here and keeps the one the row already held.
    if (answers.family != model::DeviceFamily::Cloud)
        clock.RemotePort =
            QString::fromLatin1(model::deviceFamilyFacts(answers.family).usualRemotePort);
    clock.ClockNumber = kl::clocks::freeClockNumber(table, WizardSite, position);
}

} // namespace kl::windows::wizard
