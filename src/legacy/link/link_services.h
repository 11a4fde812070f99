#pragma once

#include <QDate>
#include <QString>

namespace kl::platform::io {
class SerialChannel;
} // namespace kl::platform::io
namespace kl::legacy::link {

class LinkClockTable;

// The command-line result files as the link and the comms engine write into them; the
// dashboard owns the files and decides where they are.
class RunFileLines {
public:
    virtual ~RunFileLines() = default;

    // Appends one line to the command-line run log.
    virtual void subWriteRunLogLine(const QString& text) = 0;
    // Appends the line that says why a clock did not carry the command out, naming the clock,
    // to the run log: the run's end says such lines again where the calling program reads
    // first (standard error).
    virtual void writeClockFailureLine(const QString& text) { subWriteRunLogLine(text); }
    // Appends a line the user must read though the command went on to the run log: the run's
    // end says it again on standard error.
    virtual void writeNoticeLine(const QString& text) { subWriteRunLogLine(text); }
    // Appends one comma-separated line to the command-line result file.
    virtual void subWriteResultCsvLine(const QString& date, const QString& time,
                                       const QString& clockId, const QString& clockName,
                                       const QString& connection, const QString& message) = 0;

    // Appends a result line stamped with now's date ("ddMMyyyy") and time ("HH:mm:ss").
    void writeStampedResultLine(const QString& clockId, const QString& clockName,
                                const QString& connection, const QString& message);

private:
    // The stamp's texts, made anew when the second has changed: a download writes a line for
    // every request.
    QDate m_stampDate;
    int m_stampSecond = -1;
    QString m_stampDateText;
    QString m_stampTimeText;
};

// How the result lines name a clock, beside its name: its address and its connection text.
struct ClockResultNames {
    QString clockId;
    QString connection;
};
// The names of the clock at `clockIndex` as `clocks` gives them.
ClockResultNames clockResultNames(const LinkClockTable& clocks, qint32 clockIndex);

// Appends the result line about the clock at `clockIndex`: now's date and time, the clock's
// address and connection text as `clocks` names them, `clockName` and `message`.
void writeClockResultLine(RunFileLines& files, const LinkClockTable& clocks, qint32 clockIndex,
                          const QString& clockName, const QString& message);
// The same for a clock named `names`.
void writeClockResultLine(RunFileLines& files, const ClockResultNames& names,
                          const QString& clockName, const QString& message);

// What the link asks of the serial transport and of the command-line result files, which
// live elsewhere.
class LinkServices : public RunFileLines {
public:
    // Closes the dashboard's serial port; the next request opens it again.
    virtual void closeSerialPort() = 0;
};

// The link's services as the program wires them: the dashboard's serial port and its run
// files.
class DashboardLinkServices final : public LinkServices {
public:
    DashboardLinkServices(platform::io::SerialChannel& comTimeClock, RunFileLines& runFiles)
        : m_comTimeClock(comTimeClock), m_runFiles(runFiles) {}

    void closeSerialPort() override;
    void subWriteRunLogLine(const QString& text) override;
    void writeClockFailureLine(const QString& text) override;
    void writeNoticeLine(const QString& text) override;
    void subWriteResultCsvLine(const QString& date, const QString& time, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override;

private:
    platform::io::SerialChannel& m_comTimeClock;
    RunFileLines& m_runFiles;
};

} // namespace kl::legacy::link
