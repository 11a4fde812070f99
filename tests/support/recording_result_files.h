#pragma once

#include <QStringList>

#include "legacy/link/link_services.h"
#include "platform/io/serial_channel.h"

namespace kl::test {

// Records the result-file calls; closes the serial port for real, when it is given one.
class RecordingResultFiles final : public legacy::link::LinkServices {
public:
    explicit RecordingResultFiles(platform::io::SerialChannel* port = nullptr) : m_port(port) {}
    void closeSerialPort() override {
        if (m_port)
            m_port->close();
    }
    void subWriteRunLogLine(const QString& text) override { calls << "run log: " + text; }
    // Date and time left out.
    void subWriteResultCsvLine(const QString&, const QString&, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override {
        calls << "result: " + QStringList{clockId, clockName, connection, message}.join(',');
    }
    QStringList calls;

private:
    platform::io::SerialChannel* m_port;
};

} // namespace kl::test
