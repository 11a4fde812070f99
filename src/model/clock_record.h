#pragma once

#include <vector>

#include <QDateTime>
#include <QString>

#include "model/device_family.h"

namespace kl::model {

// One configured time clock. Persisted fields are stored as one [CLOCKS] line of
// KVDClock.ini (see clock_lines.h); the others live only for the run.
struct ClockRecord {
    bool Selected = false; // tick mark of the windows that select several clocks; not stored
    bool Enabled = false;
    bool Kept = false; // the next save writes the record; a window clears it to delete a clock
    bool Flag8 = false;
    qint16 TimeoutSeconds = 0;
    qint16 TimeZoneIndex = 0;
    QString IPAddress;
    QString ClockNumber;
    QString CommPort;
    QString ConnectionType; // the connection letter: "N", "S", "D", "M" or "G"
    QString PhoneNumber;
    QString SiteNumber;
    QString ClockName;
    float Field9 = 0;
    model::DeviceFamily DeviceFamily = model::DeviceFamily::Legacy;
    QString HostName;
    QString SerialNumber;
    QString RemotePort;
    QString UserName; // web interface credentials: plain here, encrypted in the file
    QString Password;
    // The stored text of a web credential not opened yet (a load decrypts none; see
    // settings::openWebCredentials) or that did not decrypt (typed in clear, or encrypted
    // under another key). While the credential above stays empty the save writes this text
    // back as it is, so a key file replaced by mistake costs no stored credential.
    QString UndecryptedUserName;
    QString UndecryptedPassword;
    QString StatusText;      // the factory window's status line; not stored
    QString FirmwareVersion; // last read from an R7-series clock; not stored
    bool DirectionModeComplex = false;
    bool ClockInKey = false;
    bool ClockOutKey = false;
    bool UnpaidBreakKey = false;
    bool PaidBreakKey = false;
    bool TransferKey = false;

    // When the clock last answered a command, on the program's clock (UTC): the clock watchdog
    // counts its silence from there. Not stored.
    QDateTime LastAnswerUtc;
    // What the watchdog says of a clock that carried out no command: when the program last sent
    // it one, and when and why one last failed although the clock answered it (a login refused,
    // an error status; CommandOutcome::refused). Not stored.
    QDateTime LastAskedUtc;
    QDateTime LastRefusalUtc;
    QString LastRefusal;
    bool operator==(const ClockRecord&) const = default;
};

// `clock` with the fields that live only for the run (those marked "not stored") cleared.
ClockRecord withoutRunState(ClockRecord clock);

// True when `clockIndex` names an entry of `clocks`.
bool isClockIndex(const std::vector<ClockRecord>& clocks, qint64 clockIndex);

// The entry of `clocks` at `clockIndex`, or nullptr when there is none.
const ClockRecord* findClock(const std::vector<ClockRecord>& clocks, qint64 clockIndex);
ClockRecord* findClock(std::vector<ClockRecord>& clocks, qint64 clockIndex);

} // namespace kl::model
