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

} // namespace kl::devices::face_terminal
