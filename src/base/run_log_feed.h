#pragma once

#include <functional>

#include <QLatin1StringView>
#include <QString>

namespace kl::base {

// The name the run log of a command-line run takes in the data folder when the run ends.
inline constexpr QLatin1StringView FinishedRunLogName{"ERROR.TXT"};

class ErrorReporter;

// While a command-line run's run log is open, what `reporter` hears (its trapped errors and
// logged messages) also goes there, one line each: the audit log may be off, and the calling
// program reads ERROR.TXT to learn why a command was refused or failed. A feed lasts as long
// as the object; one per reporter at a time.
class RunLogFeed {
public:
    RunLogFeed(const ErrorReporter& reporter, std::function<void(const QString& line)> write);
    ~RunLogFeed();
    RunLogFeed(const RunLogFeed&) = delete;
    RunLogFeed& operator=(const RunLogFeed&) = delete;

    // Writes `text` as one line through the feed open for `reporter`; nothing when none is.
    // A line that fails is reported to the reporter again, which never comes back here.
    static void feed(const ErrorReporter& reporter, const QString& text);
    // Whether a feed is open for `reporter`: a command-line run is under way.
    static bool isOpen(const ErrorReporter& reporter);

private:
    const ErrorReporter& m_reporter;
    std::function<void(const QString&)> m_write;
    bool m_writing = false;
};

} // namespace kl::base
