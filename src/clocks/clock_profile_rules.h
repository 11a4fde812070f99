#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "clocks/clock_list_choices.h"
#include "model/clock_record.h"
#include "model/device_family.h"

namespace kl::clocks {

// One row of the connection type list: its text, the connection letter of the records it
// shows, the letter a save stores for it, the caption of the address box it shows and the
// time-out shown for a clock that has none. The clock link reaches a clock by its letter and
// has no modem transport, so dial-up and GPRS clocks are stored as network clocks ("N") and
// reached at their IP address; records read with "M" or "G" still show as dial-up or GPRS.
struct ConnectionChoice {
    QString text;
    QString letter;
    QString storedLetter;
    QString addressLabel;
    qint16 defaultTimeoutSeconds = 0;
};

// The connection type rows in list order: Ethernet, serial, dial-up, GPRS, host name.
const QList<ConnectionChoice>& connectionChoices();
namespace ConnectionRow {
constexpr qint32 None = -1;
constexpr qint32 Ethernet = 0;
constexpr qint32 Serial = 1;
constexpr qint32 Dialup = 2;
constexpr qint32 Gprs = 3;
constexpr qint32 HostName = 4;
} // namespace ConnectionRow

// The model rows, each numbered with its DeviceFamily, in family order.
const QList<Choice>& modelChoices();

// The profile of one clock as the editor holds it: the boxes' texts and the lists' choices
// (-1, or no family, when a list has none).
struct ProfileEntries {
    QString name;
    bool enabled = false;
    std::optional<model::DeviceFamily> deviceFamily;
    QString serialNumber;
    qint32 timeZoneIndex = -1;
    qint32 connectionRow = ConnectionRow::None;
    QString ipAddress;
    QString phoneNumber;
    QString commPort;
    QString hostName;
    QString remotePort;
    QString userName;
    QString password;
    // The user typed in the password box since the clock was shown. A clock may have no
    // password (the setup wizard stores none, and a face terminal may ask for none): only an
    // empty one the user typed is refused.
    bool passwordTyped = false;
    QString timeout;
    QString site;
    QString clock;
};

// What the editor shows for `clock`. Nothing is invented that a save would then store as the
// clock's own: empty addresses, numbers and credentials stay empty. Only presentation
// defaults apply: a connection letter the list does not know shows as Ethernet, a time-out
// of 0 shows the connection type's usual one, an empty remote port shows the family's usual
// one.
ProfileEntries profileEntriesOf(const model::ClockRecord& clock);

// Whether the remote port is entered for a clock of `family` on connection `row`: on the TCP
// connections of the families reached on a port of the user's choice (legacy, R7).
bool remotePortApplies(std::optional<model::DeviceFamily> family, qint32 row);
// Whether the profile shows the remote port: where it is entered, and the fixed port of a
// family that always uses its own (face terminals, ZKTeco), shown but not edited.
bool remotePortShown(std::optional<model::DeviceFamily> family, qint32 row);

// The port a profile shows once the user picks `family` as the clock's model: the family's
// usual port, unless the user typed the shown one and the family lets the user choose.
QString portAfterModelChange(const QString& shownPort, bool typedByUser,
                             model::DeviceFamily family);

// The first rule a profile breaks: the message to show and the objectName of the box to
// fix.
struct ProfileProblem {
    QString message;
    QString field;
};

// Checks the profile and, when it passes, copies it into `clock`: site and clock numbers as
// plain numbers ("007" becomes "7"), the remote port as typed (the fixed one of a family that has
// one), a time-out that is no whole number of seconds from 1 to 32767 as 10, commas taken out of
// every text but the credentials (which are stored encrypted), the connection letter of the
// chosen type. With `integrationMode` "PeopleSoft" a blank name fails. The remote port and the
// host name, as stored, must pass the rule every run asks of them (device_common::isTcpPort,
// device_common::canNameHost), so nothing is saved that the runs would refuse; the IP address
// must be a dotted IPv4 address. False, with `clock` untouched, at the first rule broken.
bool validateTimeClock(const ProfileEntries& entries, const QString& integrationMode,
                       model::ClockRecord& clock, ProfileProblem& problem);

// The clock table a save makes of the working copy: its kept records in working order, so
// deleted clocks drop out and added ones come last. A record still holding a modem letter
// ("M" or "G", from an older file) is stored as a network clock ("N").
std::vector<model::ClockRecord> rebuiltClockTable(const std::vector<model::ClockRecord>& working);

// The position in the rebuilt clock table of the working record at `position`: the kept
// records before it, since deleted ones drop out of the table.
qint32 clockTableIndex(const std::vector<model::ClockRecord>& working, qint32 position);

// Copies the face terminal's direction mode and its five key flags from `from` to `to`.
void copyDirectionSettings(const model::ClockRecord& from, model::ClockRecord& to);

// A host name by RFC 1123: dot-separated labels of 1 to 63 letters, digits and hyphens, not
// starting or ending with a hyphen, at most 253 characters in all. Safe as a command's argument
// (the ping); what a clock may be reached at is device_common::canNameHost's to say.
bool isHostName(const QString& text);

} // namespace kl::clocks
