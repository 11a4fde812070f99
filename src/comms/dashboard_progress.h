#pragma once

#include <vector>

#include <QObject>
#include <QString>

#include "model/clock_record.h"

namespace kl::comms {

// What the dashboard's progress frame shows: the label lblProgress and the bar barProgress
// inside the frame frameProgress.
struct ProgressDisplay {
    QString Label;
    bool FrameVisible = false;
    bool BarVisible = false;
    qint32 BarMaximum = 0;
    double BarValue = 0;
};

// The dashboard's progress frame as the runs drive it; the dashboard window shows
// display() whenever changed() is emitted.
class DashboardProgress final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardProgress)

public:
    explicit DashboardProgress(const std::vector<model::ClockRecord>& clocks) : m_clocks(clocks) {}

    // A non-empty `caption` becomes the label and hides the bar. Otherwise a `total` of 1
    // with a `number` of 0 (one clock chosen in the selector) shows "Clock 1 of 1" with the
    // bar half full; any other shows "Clock <number> of <total> (<site>.<clock>)" and, after a
    // blank, the clock's name, with the bar at `number` of `total`, a site's only enabled clock
    // too; both show the frame and the bar. A clock index outside the table leaves the display as
    // it was.
    void subUpdateProgress(const QString& caption, qint32 clockIndex, qint32 number, qint32 total);

    // While a clock's download runs, the bar shows how far it is, by the `served` records of
    // the `claimed` the clock announced; without a count (0) it keeps creeping on, half way at
    // UnknownCountHalfway records. A hidden bar stays hidden.
    void subShowDownloadProgress(qint64 served, qint64 claimed);
    static constexpr double UnknownCountHalfway = 1000;

    // Empties the label, as the dashboard's Clear button does.
    void clearLabel();

    const ProgressDisplay& display() const { return m_display; }

signals:
    void changed();

private:
    const std::vector<model::ClockRecord>& m_clocks;
    ProgressDisplay m_display;
};

} // namespace kl::comms
