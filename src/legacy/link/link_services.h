#pragma once

#include <QString>

namespace kl::app {
class ErrorReporter;
}

namespace kl::legacy::link {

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

// Stands in until the serial transport and the result files exist: every call is reported
// as work not done.
class NotBuiltLinkServices final : public LinkServices {
public:
    explicit NotBuiltLinkServices(app::ErrorReporter& reporter) : m_reporter(reporter) {}

    void closeSerialPort() override;
    void subWriteRunLogLine(const QString& text) override;
    void subWriteResultCsvLine(const QString& date, const QString& time, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override;

private:
    void reportNotBuilt(const QString& procedure);

    app::ErrorReporter& m_reporter;
};

} // namespace kl::legacy::link
