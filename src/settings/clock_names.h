#pragma once

#include <vector>

#include <QString>

#include "model/clock_record.h"
#include "model/ext_db_settings.h"

namespace kl::base {
class ErrorReporter;
}
namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// How the system names a clock everywhere (upload files, result lines, logs, lists).

// The address that stands for every clock in place of a ClockAddress.
inline const QString AllClocksAddress = QStringLiteral("****.****");

// The ClockAddress of a site number and a clock number as stored: each read as a 16-bit
// whole number (blanks around it allowed, a fraction rounded half to even) and written with
// at least four digits, zero-padded, joined by "." ("1" and "12" give "0001.0012"; "01" and
// "0001" read as 1). False, with the reason, when either does not read as a number from
// -32768 to 32767.
bool formatClockAddress(const QString& siteNumber, const QString& clockNumber, QString& address,
                        QString& failure);

// The ClockAddress of the clock at `clockIndex` in app.ClockTable; empty text, reported
// (logged only) under basThisApp, for an index outside the table or a number that does not
// read.
QString getClockNetworkID(state::AppContext& app, qint32 clockIndex);
// The same of the clock at `clockIndex` in `clocks`, reported to `errors`.
QString getClockNetworkID(const std::vector<model::ClockRecord>& clocks,
                          base::ErrorReporter& errors, qint32 clockIndex);
// The same for `clock`, the record of the clock at `clockIndex`, a fault reported to `errors`.
QString getClockNetworkID(const model::ClockRecord& clock, qint32 clockIndex,
                          base::ErrorReporter& errors);

// How the clock at `clockIndex` is reached, as a prefix and a value with no blank between:
// "API:" and the cloud service's address for a cloud clock (device family 2), else by the
// connection letter in any case: "Comm:" and the serial port (S), "IP:" and the IP address
// (N), "Hostname:" and the host name (D), "Phone:" and the phone number (M), "GPRS:" and the
// IP address (G). Empty text for any other letter, and for an index outside the table (which
// is reported, logged only).
QString getClockNetworkInfo(state::AppContext& app, qint32 clockIndex);
// The same of the clock at `clockIndex` in `clocks`, with the cloud service's address of
// `extDb`, reported to `errors`.
QString getClockNetworkInfo(const std::vector<model::ClockRecord>& clocks,
                            const model::ExtDbSettingsRecord& extDb, base::ErrorReporter& errors,
                            qint32 clockIndex);

// Rebuilds app.ClockGroupList with one entry per clock of the table, in table order, enabled
// or not: the clock's ClockAddress and its name; app.ClockGroupCount is the clock count. True
// when every entry was filled. A clock whose address cannot be formed stops the fill: it is
// reported (logged only), the entries before it stay, the count stays the full clock count,
// and the result is false.
bool funcReadClockGroupFromKestrelink(state::AppContext& app);

} // namespace kl::settings
