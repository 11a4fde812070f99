#pragma once

#include <QString>

namespace kl::app {
class ErrorReporter;
}

namespace kl::legacy::link {

class SerialChannel;

// What the link asks of the serial transport and of the command-line result files, which
// live elsewhere.
class LinkServices {
public:
    virtual ~LinkServices() = default;

    // Closes the dashboard's serial port; the next request opens it again.
    virtual void closeSerialPort() = 0;
    // Appends one line to the command-line run log.
    virtual void subWriteRunLogLine(const QString& text) = 0;
    // Appends one comma-separated line to the command-line result file.
    virtual void subWriteResultCsvLine(const QString& date, const QString& time,
                                       const QString& clockId, const QString& clockName,
                                       const QString& connection, const QString& message) = 0;
};

// The link's services until the command-line result files exist: the serial port is closed
// for real; the two result-file calls are reported as work not done.
class LinkServicesWithoutResultFiles final : public LinkServices {
public:
    LinkServicesWithoutResultFiles(SerialChannel& comTimeClock, app::ErrorReporter& reporter)
        : m_comTimeClock(comTimeClock), m_reporter(reporter) {}

    void closeSerialPort() override;
    void subWriteRunLogLine(const QString& text) override;
    void subWriteResultCsvLine(const QString& date, const QString& time, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override;

private:
    void reportNotBuilt(const QString& procedure);

    SerialChannel& m_comTimeClock;
    app::ErrorReporter& m_reporter;
};

} // namespace kl::legacy::link
