#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::clock_service {

// The identity the clock test reads from the tested clock, kept for the report file, the
// asset registry and the labels.
struct ClockTestIdentity {
    QString ClientName; // the dealer or client name that prefixes the firmware version
    QString SerialNumber;
    QString FirmwareVersion;
    QString MacAddress;
};

// A face terminal's MAC address, read from its device serial: the first twelve characters
// as six pairs joined by "-" when the serial is longer than twelve characters, else empty.
QString faceTerminalMac(const QString& deviceSerial);

// The client name in a legacy clock's version reply: the first "~" item that is exactly
// "<name>=<value>" with the name "CLIENT" in any letter case; empty when there is none.
QString clientNameFromVersionReply(const QString& versionReply);

// Takes the serial number ("SerialNumber"), firmware version ("FWV", after the client name
// and a blank when there is one) and MAC address ("MAC") from the CR LF lines of a legacy
// clock's settings reply, names in any letter case; a line that is not exactly
// "<name>=<value>" is passed over. The three values are emptied first.
void takeSettingsReplyIdentity(ClockTestIdentity& identity, const QString& settingsReply);

// Where a clock test report is saved: "<serial>.txt" in the QA folder, or "TestResults.txt"
// when the serial is empty or could steer the path (anything but letters, digits, ".", "_"
// and "-", or a name leaving the folder). Empty when no QA folder is set.
QString clockTestFilePath(const QString& qaFolder, const QString& serialNumber);

// Replaces the file at `path` with the report and a CR LF, in Latin-1, so that a failed
// write leaves the earlier report whole. A report that is blank after trimming writes
// nothing. A failure (an empty path among them) goes to the error reporter without a box and
// gives false; the QA folder is never created here.
bool blnWriteClockTestFile(state::AppContext& app, const QString& path, const QString& report);

} // namespace kl::clock_service
