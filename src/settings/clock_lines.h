#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::model {
struct ClockRecord;
} // namespace kl::model
namespace kl::settings {

// The host name a clock line older than the host-name field gets.
inline const QString ExampleClockHostName = QStringLiteral("clock.example.invalid");

// A [CLOCKS] line's value: 24 fields joined by "," (site, clock number, "E"/"F", connection
// letter, time-out, IP address, phone, serial port, flag 8, reserved "0", time-zone index,
// name, device family, host name, serial number, remote port, web user name and password as
// AesHexValue, six direction-key flags as "1"/"0").
enum class ClockLineResult {
    Read,
    Skipped, // fewer than 8 fields, such as the empty value of a cleared key
    Bad,     // a field that does not convert; the settings load fails on it
};

// The number of fields of a line's value, and whether that is enough for a clock (8 or more).
qsizetype clockLineFieldCount(const QString& value);
bool isClockLineValue(const QString& value);

// How a message names the field at `index` (the first is 0) of a line's value: "field 1" is
// the first, as a person counts them and as the field count above counts.
QString clockLineFieldName(qsizetype index);

// Fills `clock` from a line's value. Fields are taken untrimmed. Lines from older versions
// may stop early: lines of 8 to 10 fields take flag 8 set, field 9 as 0 and
// `defaultTimeZone`; later fields take their defaults (no name, family 0, the example host
// name, the default web credentials of the key material, direction flags off). Web
// credentials are read only from lines that carry both, and are not decrypted: each stays
// sealed, its stored text in the record's Undecrypted field and the credential empty, until
// openWebCredentials opens it where it is sent or shown.
ClockLineResult parseClockLine(state::AppContext& app, const QString& value, qint16 defaultTimeZone,
                               model::ClockRecord& clock, QString& failure);

// Opens the web credentials of `clock` that a load left sealed: each that decrypts becomes
// the credential; one that does not stays sealed (and is saved back as it was stored), with
// an audit line that names the clock, never the text. Opening an open clock does nothing.
void openWebCredentials(state::AppContext& app, model::ClockRecord& clock);

// The 24-field value of a clock's line, with the web credentials encrypted. Commas inside
// text fields would shift every later field, so they are left out (the clock windows never
// let one in); the phone number keeps its commas through phoneNumberToLine. A credential that
// did not decrypt and is still empty is written as its stored text. False when the
// credentials cannot be encrypted.
bool formatClockLine(state::AppContext& app, const model::ClockRecord& clock, QString& value,
                     QString& failure);

// A phone number in a line: "," (a dialling pause) is stored as "#", and a "#" or "%" of the
// number itself as "%23" or "%25", so every number comes back unchanged. Lines of older
// versions, which stored "," as "#", read as they were meant.
QString phoneNumberToLine(const QString& phone);
QString phoneNumberFromLine(const QString& field);

} // namespace kl::settings
