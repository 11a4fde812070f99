#pragma once

#include <array>
#include <optional>

#include <QList>

#include "device_common/clocking_time_plausibility.h"
#include "devices/face_terminal/face_clockings.h"

namespace kl::devices::face_terminal {

// `spans` oldest first, those that meet joined, so that no record is listed or deleted twice.
QList<FaceTimeRange> joinedRanges(QList<FaceTimeRange> spans);

// `record` has a time and lies in one of `ranges`, ends included.
bool inAnyRange(const UfaceClockingRecord& record, const QList<FaceTimeRange>& ranges);

// Where a delete's time ranges go: one for the records whose time a clocking may show, and apart
// from it one for those stamped before that and one for those stamped after the latest time a
// clocking may show. A single range from an odd record to the others would span the present,
// where the terminal stamps the clockings people make while the download runs: the delete would
// take them unsaved. Each range runs from just before its earliest record to just after its
// latest, so that the terminal's reading of the range's ends cannot cut one of them off.
class DeleteSpans {
public:
    // `record` must have a time.
    void add(const UfaceClockingRecord& record, const device_common::ClockMoment& latest);
    bool isEmpty() const;
    // Oldest first, those that meet joined.
    QList<FaceTimeRange> ranges() const;

private:
    enum Group { Earlier, Plausible, Later };
    std::array<std::optional<FaceTimeRange>, 3> m_spans;
};

// The spans of saved times the delete of a whole reading takes, on a terminal that keeps to no
// time range: each runs from just before a saved time to just after the last saved time that
// follows it at gaps of at most MaxGapMs, so a delete never takes in more than a moment around
// what was saved. A record the terminal stamps in the past (its clock set back, a late store)
// after the reading is spared unless it lands that close to a saved one.
class SavedTimeSpans {
public:
    // The widest gap between two saved times one span bridges.
    static constexpr qint64 MaxGapMs = 1000;

    // `record` must have a time.
    void add(const UfaceClockingRecord& record);
    bool isEmpty() const { return m_times.isEmpty(); }
    // Oldest first, none meeting another.
    QList<FaceTimeRange> ranges() const;

private:
    QList<qint64> m_times;
};

} // namespace kl::devices::face_terminal
