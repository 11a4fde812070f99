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
    QString date;
    base::appendDigits(date, now.date.day(), 2);
    base::appendDigits(date, now.date.month(), 2);
    base::appendDigits(date, now.date.year(), 4);
    subWriteResultCsvLine(date, base::strTimeOfDay(now.time), clockId, clockName, connection,
                          message);
}

void writeClockResultLine(RunFileLines& files, const LinkClockTable& clocks, qint32 clockIndex,
                          const QString& clockName, const QString& message) {
    files.writeStampedResultLine(clocks.getClockNetworkID(clockIndex), clockName,
                                 clocks.getClockNetworkInfo(clockIndex), message);
}

void DashboardLinkServices::closeSerialPort() {
    m_comTimeClock.close();
}

void DashboardLinkServices::subWriteRunLogLine(const QString& text) {
    m_runFiles.subWriteRunLogLine(text);
}

void DashboardLinkServices::subWriteResultCsvLine(const QString& date, const QString& time,
                                                  const QString& clockId, const QString& clockName,
                                                  const QString& connection,
                                                  const QString& message) {
    m_runFiles.subWriteResultCsvLine(date, time, clockId, clockName, connection, message);
}

} // namespace kl::legacy::link
