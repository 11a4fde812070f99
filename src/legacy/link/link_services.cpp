/*
 * Writes result lines stamped with a date and time that are rebuilt at most once a second, and
 * wires the link services to the serial port and run files it was given. A clock's result line
 * names the clock by the clock table's network ID and network info, then passes the stamped line
 * to RunFileLines, whose subclass decides where it goes. DashboardLinkServices only forwards each
 * call.
 */
#include "legacy/link/link_services.h"

#include "base/value_helpers.h"
#include "legacy/link/link_clock_table.h"
#include "platform/clock.h"
#include "platform/io/serial_channel.h"

namespace kl::legacy::link {

void RunFileLines::writeStampedResultLine(const QString& clockId, const QString& clockName,
                                          const QString& connection, const QString& message) {
    // A download writes a line for every block: the reading consults the zone once a second.
    const platform::Clock::Reading now = platform::Clock::localReading();
    // Whole seconds since midnight; the texts are rebuilt only when the date or this second
    // differs, so many lines in one second share one formatting.
    const int second = now.time.msecsSinceStartOfDay() / 1000;
    // `m_stampSecond` starts at -1, so the first call always builds the texts.
    if (now.date != m_stampDate || second != m_stampSecond) {
        m_stampDate = now.date;
        m_stampSecond = second;
        m_stampDateText.clear();
        // Widths 2, 2 and 4 build the ddMMyyyy text the stamp declares.
        base::appendDigits(m_stampDateText, now.date.day(), 2);
        base::appendDigits(m_stampDateText, now.date.month(), 2);
        base::appendDigits(m_stampDateText, now.date.year(), 4);
        m_stampTimeText = base::strTimeOfDay(now.time);
    }
    // Copies: the line is written while events may run.
    const QString date = m_stampDateText;
    const QString time = m_stampTimeText;
    subWriteResultCsvLine(date, time, clockId, clockName, connection, message);
}

ClockResultNames clockResultNames(const LinkClockTable& clocks, qint32 clockIndex) {
    // The address comes from the network ID and the connection text from the network info.
    return {clocks.getClockNetworkID(clockIndex), clocks.getClockNetworkInfo(clockIndex)};
}

void writeClockResultLine(RunFileLines& files, const LinkClockTable& clocks, qint32 clockIndex,
                          const QString& clockName, const QString& message) {
    writeClockResultLine(files, clockResultNames(clocks, clockIndex), clockName, message);
}

void writeClockResultLine(RunFileLines& files, const ClockResultNames& names,
                          const QString& clockName, const QString& message) {
    files.writeStampedResultLine(names.clockId, clockName, names.connection, message);
}

void DashboardLinkServices::closeSerialPort() {
    m_comTimeClock.close();
}

void DashboardLinkServices::subWriteRunLogLine(const QString& text) {
    m_runFiles.subWriteRunLogLine(text);
}

// These overrides forward unchanged to the run files, so failure and notice lines take that
// object's form rather than the base defaults.
void DashboardLinkServices::writeClockFailureLine(const QString& text) {
    m_runFiles.writeClockFailureLine(text);
}

void DashboardLinkServices::writeNoticeLine(const QString& text) {
    m_runFiles.writeNoticeLine(text);
}

void DashboardLinkServices::subWriteResultCsvLine(const QString& date, const QString& time,
                                                  const QString& clockId, const QString& clockName,
                                                  const QString& connection,
                                                  const QString& message) {
    m_runFiles.subWriteResultCsvLine(date, time, clockId, clockName, connection, message);
}

} // namespace kl::legacy::link
