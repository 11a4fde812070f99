#pragma once

#include <QDate>
#include <QString>

#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// The device settings of an R7-series clock: one POST each, an indented JSON body and the
// Authorization header alone. True only when the clock answered 200 with a JSON body; a
// refused connection gives false with its error, another status false with the refusal
// (403: "Forbidden, credentials mismatch"), a reply that is not JSON false, logged.

// POST /API/Model {"Dealer", "Slogan"} from app.R7Model; "Set model OK".
bool blnR7SetDealer(R7Call& call);
// POST /API/Model {"allowDDMMaccess": true/false}; "Set access OK".
bool blnR7SetDDMM_Access(R7Call& call, bool allow);
// POST /API/Model {"Model"}; "Set model OK".
bool blnR7SetModel(R7Call& call, const QString& model);
// POST /API/ActivateRelay {"DurationSeconds"} from RemoteRelayPeriodInMin, which holds
// seconds; "Activated remote relay OK".
bool blnR7ActivateRelay(R7Call& call);
// POST /API/Time {"DateTimeUTC": now in UTC, "TimeZone": the clock's zone with "GMT" written
// "UTC"}; "Set Time and date <sent time> <zone as stored> (UTC)".
bool blnR7SetDateTime(R7Call& call);
// POST /API/DaylightSavings {"StartDST", "EndDST"}: 02:00 of the zone's start day and 03:00
// of its end day, both moved to UTC by the zone's standard offset; "0000-00-00T00:00:00" for
// both in a zone without daylight saving; " Day light saving has been set.".
bool blnR7SetDaylightSavings(R7Call& call);

// The relay duration a setting text stands for, read as the leading number of the text
// (blanks ignored; none gives 0) and rounded half to even: "03" is 3, "2.5" is 2, "3.5" is 4.
// False for a value beyond the signed 32-bit range.
bool relayDurationSeconds(const QString& setting, qint32& seconds);

// `day` at `hour` local time in a zone `utcOffsetMinutes` east of Greenwich, as UTC text
// "YYYY-MM-DDTHH:MM:SS".
QString dstInstantText(QDate day, int hour, qint16 utcOffsetMinutes);

} // namespace kl::devices::r7
