/*
 * Keeps the progress frame's state and emits changed() after each change, so the window redraws
 * from display(). subUpdateProgress sets a clock's place in the run, and subShowDownloadProgress
 * then moves the bar within that clock. The clock table is held by reference, so it must outlive
 * this object.
 */
#include "comms/dashboard_progress.h"

#include <algorithm>

namespace kl::comms {

void DashboardProgress::subUpdateProgress(const QString& caption, qint32 clockIndex, qint32 number,
                                          qint32 total) {
    if (!caption.isEmpty()) {
        m_display.Label = caption;
        m_display.BarVisible = false;
    } else if (total == 1 && number == 0) {
        // Nothing counted: one clock chosen in the selector, or no enabled clock reached yet.
        m_display.Label = QStringLiteral("Clock 1 of 1");
        m_display.BarMaximum = 1;
        m_display.BarValue = 0.5;
        m_display.FrameVisible = true;
        m_display.BarVisible = true;
    } else {
        const model::ClockRecord* found = model::findClock(m_clocks, clockIndex);
        // Returns without emitting changed(), so the window keeps what it showed.
        if (!found)
            return;
        const model::ClockRecord& clock = *found;
        m_display.Label = QStringLiteral("Clock %1 of %2 (%3.%4)")
                              .arg(number)
                              .arg(total)
                              .arg(clock.SiteNumber, clock.ClockNumber);
        if (!clock.ClockName.isEmpty())
            m_display.Label += QLatin1Char(' ') + clock.ClockName;
        m_display.BarMaximum = total;
        m_display.BarValue = number;
        m_display.FrameVisible = true;
        m_display.BarVisible = true;
    }
    emit changed();
}

void DashboardProgress::subShowDownloadProgress(qint64 served, qint64 claimed) {
    if (!m_display.BarVisible)
        return;
    m_display.BarMaximum = 1;
    // Claimed 200 with 50 served gives 0.25; 300 served is capped at 1. With no claim, 1000 served
    // gives 0.5 and 3000 gives 0.75.
    m_display.BarValue = claimed > 0 ? std::min(1.0, double(served) / double(claimed))
                                     : double(served) / (double(served) + UnknownCountHalfway);
    emit changed();
}

void DashboardProgress::clearLabel() {
    m_display.Label.clear();
    emit changed();
}

} // namespace kl::comms
