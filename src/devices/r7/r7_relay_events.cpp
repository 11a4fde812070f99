/*
 * Replaces the clock's relay schedule. PaginationSize is checked first. Then DELETE
 * /API/RelayEvents goes out, and only a delete that was answered and accepted leads on to
 * postPages, with writeEvent filling each page element. A usable X-Page-Size header on the delete
 * reply overrides the configured page size. The receive lamp and the progress line are updated
 * after the delete and after each page.
 */
#include "devices/r7/r7_relay_events.h"

#include "base/clock_message.h"
#include "base/status_lamps.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "devices/r7/r7_posts.h"
#include "platform/event_pump.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// The procedure name that starts each failure line this file writes to the audit log.
const QString Procedure = u"blnR7UploadRelayEvents"_s;

void showRelayProgress(R7Call& call, const QString& text) {
    call.session.reporter.progress(base::clockMessage(call.session.clock, text));
}

// The clock's page size from its "X-Page-Size", or `fallback` when that is absent, not a
// number or beyond what a page may hold.
qint32 clockPageSize(const R7Reply& reply, qint32 fallback) {
    // A missing header becomes an empty value whose toInt fails, so valid stays false. Example:
    // "20" gives 20, while "0", "80" or "abc" give the fallback.
    bool valid = false;
    const qint32 size = reply.header("X-Page-Size").value_or(QByteArray()).trimmed().toInt(&valid);
    return valid && size >= 1 && size <= LargestPage ? size : fallback;
}

void writeEvent(platform::json::JsonWriter& page, const device_common::RelayEventRecord& event,
                qsizetype position) {
    // `position` is the element's place within the current page and `index` its place in `events`,
    // so each page's array starts at RelayEvents[0].
    const QString element = u"RelayEvents[%1]."_s.arg(position);
    page.setText(element + u"EventID"_s, event.EventId);
    page.setText(element + u"TimeLocal"_s, event.TimeLocal);
    page.setText(element + u"Type"_s, event.EventType);
    // The days and names arrays are parallel, Sun first; reordering one without the other would
    // send each flag under the wrong day.
    const bool days[] = {event.Sun, event.Mon, event.Tue, event.Wed,
                         event.Thu, event.Fri, event.Sat};
    const QString names[] = {u"Sun"_s, u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s};
    for (int day = 0; day < 7; ++day)
        page.setFlag(element + names[day], days[day]);
    // Only type "M" carries Activation_Period; every other type, an empty one included, carries
    // Active instead.
    if (event.EventType == u"M"_s)
        page.setNumber(element + u"Activation_Period"_s, event.ActivationPeriod);
    else
        page.setFlag(element + u"Active"_s, event.Active);
}

} // namespace

bool blnR7UploadRelayEvents(R7Call& call,
                            const std::vector<device_common::RelayEventRecord>& events) {
    platform::pumpEvents();
    qint32 fallbackPageSize = LargestPage;
    QString failure;
    // The setting is checked before the DELETE, so a bad page size leaves the clock's schedule in
    // place.
    if (!r7PageSize(call.services.settings.PaginationSize, fallbackPageSize, failure)) {
        call.resultText = failure;
        return false;
    }
    showRelayProgress(call, u"Clearing existing events"_s);
    const R7Reply cleared = r7Rest(call, "DELETE", u"/API/RelayEvents"_s, {}, true);
    if (!cleared.answered) {
        logR7Failure(call.services.log, Procedure, cleared);
        call.resultText = noAnswerText(cleared);
        return false;
    }
    // The lamp is shown once the delete is answered, even when the answer then turns out to be
    // refused.
    call.services.lamps.subShowClockReceiveLight();
    // A web page of something else on the clock's address cleared nothing.
    if (!tookByStatus(cleared, call.resultText)) {
        // Only a 200 that tookByStatus still rejects is logged; other refused statuses leave just
        // the result text.
        if (cleared.status == 200)
            logR7Failure(call.services.log, Procedure, cleared);
        return false;
    }
    // The schedule is already cleared at this point, so an empty list returns false with text
    // saying so.
    if (events.empty()) {
        call.resultText = u"No relay events for this clock: its events were cleared"_s;
        return false;
    }
    const qsizetype count = qsizetype(events.size());
    PagedPost post{
        Procedure,
        u"/API/RelayEvents"_s,
        u"Upload Relay Events OK"_s,
        false,
        count,
        [&](platform::json::JsonWriter& page, qsizetype index, qsizetype position) {
            writeEvent(page, events[size_t(index)], position);
        },
        [](qsizetype first, qsizetype last) { return u"%1 relay events"_s.arg(last - first + 1); },
        false,
        [&](qint32, qint32, qsizetype sent) {
            call.services.lamps.subShowClockReceiveLight();
            call.resultText = u"Uploaded %1 of %2 Relay Events"_s.arg(sent).arg(count);
            showRelayProgress(call, call.resultText);
        }};
    return postPages(call, post, clockPageSize(cleared, fallbackPageSize));
}

} // namespace kl::devices::r7
