/*
 * Works out the time ranges a clocking delete names. DeleteSpans puts each timed record into one
 * of three groups by whether its local time is plausible against the latest allowed moment. It
 * then widens that group's range to cover the record, with a one-millisecond margin on each side.
 * SavedTimeSpans collects saved times and chains those that lie close together. Both return their
 * ranges oldest first.
 */
#include "devices/face_terminal/face_delete_spans.h"

#include <algorithm>

namespace kl::devices::face_terminal {

QList<FaceTimeRange> joinedRanges(QList<FaceTimeRange> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const FaceTimeRange& a, const FaceTimeRange& b) { return a.start < b.start; });
    QList<FaceTimeRange> ranges;
    for (const FaceTimeRange& span : spans) {
        // A span that starts at or before the last range's end is merged into it: [9,11] and
        // [11,13] become [9,13], while [9,11] and [12,14] stay apart.
        if (!ranges.isEmpty() && span.start <= ranges.last().end)
            ranges.last().end = std::max(ranges.last().end, span.end);
        else
            ranges.append(span);
    }
    return ranges;
}

bool inAnyRange(const UfaceClockingRecord& record, const QList<FaceTimeRange>& ranges) {
    return record.hasTime() &&
           std::any_of(ranges.begin(), ranges.end(), [&](const FaceTimeRange& range) {
               return record.TimeMs >= range.start && record.TimeMs <= range.end;
           });
}

void DeleteSpans::add(const UfaceClockingRecord& record, const device_common::ClockMoment& latest) {
    const device_common::ClockMoment moment = device_common::clockMomentOf(record.LocalTime);
    // An empty reason means plausible; otherwise comparing with `latest` tells a time ahead from
    // one behind.
    const Group group = device_common::implausibleTimeReason(moment, latest).isEmpty() ? Plausible
                        : moment > latest                                              ? Later
                                                                                       : Earlier;
    std::optional<FaceTimeRange>& span = m_spans[group];
    // The first record of a group seeds its range: a record at 5000 gives [4999,5001], and a later
    // one at 7000 widens it to [4999,7001].
    if (!span)
        span = FaceTimeRange{record.TimeMs - 1, record.TimeMs + 1};
    span->start = std::min(span->start, record.TimeMs - 1);
    span->end = std::max(span->end, record.TimeMs + 1);
}

bool DeleteSpans::isEmpty() const {
    return std::none_of(m_spans.begin(), m_spans.end(),
                        [](const std::optional<FaceTimeRange>& span) { return bool(span); });
}

QList<FaceTimeRange> DeleteSpans::ranges() const {
    QList<FaceTimeRange> spans;
    for (const std::optional<FaceTimeRange>& span : m_spans) {
        if (span)
            spans.append(*span);
    }
    return joinedRanges(std::move(spans));
}

void SavedTimeSpans::add(const UfaceClockingRecord& record) {
    m_times.append(record.TimeMs);
}

QList<FaceTimeRange> SavedTimeSpans::ranges() const {
    QList<qint64> times = m_times;
    std::sort(times.begin(), times.end());
    QList<FaceTimeRange> spans;
    for (const qint64 time : times) {
        // end - 1 recovers the span's last time. Times 1000, 1900 and 3000 give [999,1901] and
        // [2999,3001], because 1900-1000=900 is within MaxGapMs while 3000-1900=1100 is not.
        if (spans.isEmpty() || time - (spans.last().end - 1) > MaxGapMs)
            spans.append({time - 1, time + 1});
        else
            spans.last().end = time + 1;
    }
    return spans;
}

} // namespace kl::devices::face_terminal
