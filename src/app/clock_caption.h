#pragma once

#include <QString>

namespace kl::app {

// The fields of a configured clock that its caption shows, named as in the clock table.
struct ClockCaptionFields {
    QString ClockName;
    // "N" network, "D" host name, "G" GPRS, "S" serial, "M" modem; any letter case.
    QString ConnectionType;
    // 2 is a clock served through the cloud, which has no network address of its own.
    qint16 DeviceFamily = 0;
    QString IPAddress;
    QString HostName;
    QString CommPort;
    QString PhoneNumber;
    // As stored, not zero-padded.
    QString SiteNumber;
    QString ClockNumber;
    bool Enabled = true;
};

// Builds the text that names a clock in the dashboard's clock list. `order` is a
// ClockCaptionOrder: digits naming the parts in turn, 1 the name, 2 the connection detail,
// 3 site.clock; other digits add no part. Parts are joined by " - " and the caption ends with
// a blank; a disabled clock gets " [Disabled]" after it. An empty order becomes "1" and is
// handed back so. Returns false, with the caption as far as it got, when a character of the
// order is not a digit; the caller reports that.
bool subBuildClockCaption(const ClockCaptionFields& clock, QString& caption, QString& order);

} // namespace kl::app
