#include "legacy/link/link_services.h"

#include "platform/io/serial_channel.h"

namespace kl::legacy::link {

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
