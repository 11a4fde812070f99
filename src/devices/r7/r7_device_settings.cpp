/*
 * Sends settings to the clock as small JSON POSTs: dealer and slogan, DD/MM access, model, remote
 * relay, date and time with zone, and the daylight-saving span. Each public call pumps events,
 * builds its body with a JsonWriter and goes through postSetting, which turns the reply's status
 * into the result text; the time and daylight-saving calls also log the request and the status
 * line through postLoggedSetting. Calls that need the clock's zone look up its TimeZoneIndex in
 * the services' table first and send nothing when it is outside it. The relay setting text is read
 * through leadingNumber and relayDurationSeconds before any request.
 */
#include "devices/r7/r7_device_settings.h"

#include <cmath>
#include <limits>

#include <QDateTime>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "model/r7_model_settings.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// The span sent for both ends when the zone has no daylight saving.
const QString NoDaylightSaving = u"0000-00-00T00:00:00"_s;
// No zone mark: callers format times already in UTC (toUTC, or a QDateTime built as UTC).
const QString UtcPattern = u"yyyy-MM-ddTHH:mm:ss"_s;

// Posts `body` to `path`. True when the clock's status says it was done (tookByStatus),
// `okText` then the result text. `logStatus` writes the reply's status line to the audit log.
bool postSetting(R7Call& call, const QString& procedure, const QString& path,
                 const QByteArray& body, const QString& okText, bool logStatus = false) {
    const R7Reply reply = r7Rest(call, "POST", path, body, false);
    // No answer at all: the transport's error becomes the result text, and no status line is
    // logged even when asked for.
    if (!reply.answered) {
        call.resultText = reply.error;
        return false;
    }
    if (logStatus)
        logR7(call.services.log,
              u"<<< %1 - "_s.arg(reply.status) + QString::fromLatin1(reply.reason));
    // tookByStatus is handed the result text; when it refuses a reply whose status is 200, that
    // text is logged as the procedure's failure.
    if (!tookByStatus(reply, call.resultText)) {
        if (reply.status == 200)
            logR7(call.services.log, procedure + u" Failed! \r\n"_s + call.resultText);
        return false;
    }
    call.resultText = okText;
    return true;
}

// The same, with the request and the reply's status line in the audit log.
bool postLoggedSetting(R7Call& call, const QString& requestLine, const QString& procedure,
                       const QString& path, const QByteArray& body, const QString& okText) {
    logR7(call.services.log,
          requestLine + call.session.clock.IPAddress + u"\r\n"_s + QString::fromUtf8(body));
    return postSetting(call, procedure, path, body, okText, true);
}

// The clock's time-zone profile; false, reported, when its index is outside the table.
bool clockZone(R7Call& call, const QString& procedure, model::TimeZoneRecord& zone) {
    const qint16 index = call.session.clock.TimeZoneIndex;
    // The index is signed, so a negative one is caught here before the cast to size_t, which would
    // otherwise wrap it to a huge index.
    if (index >= 0 && size_t(index) < call.services.timeZones.size()) {
        zone = call.services.timeZones[size_t(index)];
        return true;
    }
    reportR7Fault(call.services.errors, procedure, base::ErrorNumber::SubscriptOutOfRange,
                  u"time zone %1 is not in the time-zone table"_s.arg(index));
    call.resultText = u"No time zone %1: nothing sent"_s.arg(index);
    return false;
}

// The leading number of `text` with blanks dropped: digits, one decimal point, an exponent.
QString leadingNumber(const QString& text) {
    // Spaces and tabs anywhere are dropped, so " 1 5" reads as 15.
    QString compact = text;
    compact.remove(u' ').remove(u'\t');
    qsizetype end = 0;
    if (end < compact.size() && (compact[end] == u'+' || compact[end] == u'-'))
        ++end;
    const auto digits = [&] {
        while (end < compact.size() && compact[end].isDigit() && compact[end].unicode() < 128)
            ++end;
    };
    digits();
    if (end < compact.size() && compact[end] == u'.') {
        ++end;
        digits();
    }
    const qsizetype mantissaEnd = end;
    if (end < compact.size() && (compact[end] == u'e' || compact[end] == u'E')) {
        ++end;
        if (end < compact.size() && (compact[end] == u'+' || compact[end] == u'-'))
            ++end;
        const qsizetype exponentStart = end;
        digits();
        // An exponent mark with no digits after it is left out: "3e" and "3e+" give "3", so the
        // number still reads.
        if (end == exponentStart)
            end = mantissaEnd;
    }
    return compact.left(end);
}

} // namespace

bool relayDurationSeconds(const QString& setting, qint32& seconds) {
    bool valid = false;
    const double value = leadingNumber(setting).toDouble(&valid);
    // Text with no leading number reads as 0 seconds and still succeeds; in the default rounding
    // mode 2.5 rounds to 2 and 3.5 to 4.
    const double rounded = valid ? std::nearbyint(value) : 0.0;
    // Past the qint32 range the call fails and `seconds` keeps its earlier value.
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max())
        return false;
    seconds = qint32(rounded);
    return true;
}

QString dstInstantText(QDate day, int hour, qint16 utcOffsetMinutes) {
    // The local wall time is built as if it were UTC and then moved back by the offset, so day
    // 2024-03-31, hour 2, offset +60 gives "2024-03-31T01:00:00", and offset -300 gives
    // "T07:00:00".
    const QDateTime local(day, QTime(hour, 0), Qt::UTC);
    return local.addSecs(-qint64(utcOffsetMinutes) * 60).toString(UtcPattern);
}

// Dealer, access and model all post to /API/Model, each with a body holding only its own keys.
bool blnR7SetDealer(R7Call& call) {
    platform::pumpEvents();
    platform::json::JsonWriter body;
    body.setText(u"Dealer"_s, call.facts.model.DealerName);
    body.setText(u"Slogan"_s, call.facts.model.DealerSlogan);
    return postSetting(call, u"blnR7SetDealer"_s, u"/API/Model"_s, body.indentedText(),
                       u"Set model OK"_s);
}

bool blnR7SetDDMM_Access(R7Call& call, bool allow) {
    platform::pumpEvents();
    platform::json::JsonWriter body;
    body.setFlag(u"allowDDMMaccess"_s, allow);
    return postSetting(call, u"blnR7SetDDMM_Access"_s, u"/API/Model"_s, body.indentedText(),
                       u"Set access OK"_s);
}

bool blnR7SetModel(R7Call& call, const QString& model) {
    platform::pumpEvents();
    platform::json::JsonWriter body;
    body.setText(u"Model"_s, model);
    return postSetting(call, u"blnR7SetModel"_s, u"/API/Model"_s, body.indentedText(),
                       u"Set model OK"_s);
}

bool blnR7ActivateRelay(R7Call& call) {
    platform::pumpEvents();
    const QString& setting = call.services.settings.RemoteRelayPeriodInMin;
    qint32 seconds = 0;
    // A relay setting outside the qint32 range is reported as an overflow and sends nothing.
    if (!relayDurationSeconds(setting, seconds)) {
        reportR7Fault(call.services.errors, u"blnR7ActivateRelay"_s, base::ErrorNumber::Overflow,
                      u"relay duration out of range: "_s + setting);
        call.resultText = u"Relay duration \""_s + setting + u"\" is out of range: nothing sent"_s;
        return false;
    }
    platform::json::JsonWriter body;
    body.setNumber(u"DurationSeconds"_s, seconds);
    return postSetting(call, u"blnR7ActivateRelay"_s, u"/API/ActivateRelay"_s, body.indentedText(),
                       u"Activated remote relay OK"_s);
}

bool blnR7SetDateTime(R7Call& call) {
    platform::pumpEvents();
    const QString procedure = u"blnR7SetDateTime"_s;
    model::TimeZoneRecord zone;
    if (!clockZone(call, procedure, zone))
        return false;
    // The instant is read once, so the body and the result text carry the same time.
    const QString now = platform::Clock::now().toUTC().toString(UtcPattern);
    platform::json::JsonWriter body;
    body.setText(u"DateTimeUTC"_s, now);
    // Copied before replace, which changes the string in place: the clock gets "UTC…" while the
    // result text keeps the table's own OffsetText.
    body.setText(u"TimeZone"_s, QString(zone.OffsetText).replace(u"GMT"_s, u"UTC"_s));
    return postLoggedSetting(call, u"blnR7SetDateTime - >>> "_s, procedure, u"/API/Time"_s,
                             body.indentedText(),
                             u"Set Time and date "_s + now + u' ' + zone.OffsetText + u" (UTC)"_s);
}

bool blnR7SetDaylightSavings(R7Call& call) {
    platform::pumpEvents();
    const QString procedure = u"blnR7SetDaylightSavings"_s;
    model::TimeZoneRecord zone;
    if (!clockZone(call, procedure, zone))
        return false;
    QString start = NoDaylightSaving;
    QString end = NoDaylightSaving;
    if (zone.HasDaylightSaving) {
        bool startValid = false;
        bool endValid = false;
        // Both dates are read before anything is sent; if either fails, the fault is reported and
        // the clock keeps its earlier span.
        const QDate startDay = base::funcStrToDate(zone.DstStart, startValid).date();
        const QDate endDay = base::funcStrToDate(zone.DstEnd, endValid).date();
        if (!startValid || !endValid) {
            reportR7Fault(
                call.services.errors, procedure, base::ErrorNumber::TypeMismatch,
                u"\"%1\" to \"%2\" is not a pair of dates"_s.arg(zone.DstStart, zone.DstEnd));
            call.resultText = u"The daylight-saving dates \"%1\" to \"%2\" do not read: nothing "
                              u"sent"_s.arg(zone.DstStart, zone.DstEnd);
            return false;
        }
        // Both ends move by the standard offset: the clock takes them as UTC instants.
        start = dstInstantText(startDay, 2, zone.UtcOffsetMinutes);
        // The end falls at 03:00 local standard time on its day, where the start falls at 02:00;
        // with offset +120 the end is sent as "T01:00:00".
        end = dstInstantText(endDay, 3, zone.UtcOffsetMinutes);
    }
    platform::json::JsonWriter body;
    body.setText(u"StartDST"_s, start);
    body.setText(u"EndDST"_s, end);
    return postLoggedSetting(call, u"blnR7SetDaylightSavings >>> "_s, procedure,
                             u"/API/DaylightSavings"_s, body.indentedText(),
                             u" Day light saving has been set."_s);
}

} // namespace kl::devices::r7
