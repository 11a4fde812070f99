/*
 * Keeps one process-wide list of the feeds now alive, each tied to its reporter by address: the
 * constructor adds a feed and the destructor takes it out, so a reporter finds its feed only while
 * that object lives. feed looks up the first feed for the reporter, makes the text one line and
 * passes it to that feed's writer.
 */
#include "base/run_log_feed.h"

#include <algorithm>
#include <vector>

namespace kl::base {

namespace {

// The feeds open now; a process runs one command line, tests may hold several contexts.
std::vector<RunLogFeed*>& openFeeds() {
    static std::vector<RunLogFeed*> feeds;
    return feeds;
}

} // namespace

RunLogFeed::RunLogFeed(const ErrorReporter& reporter,
                       std::function<void(const QString& line)> write)
    : m_reporter(reporter), m_write(std::move(write)) {
    openFeeds().push_back(this);
}

RunLogFeed::~RunLogFeed() {
    std::erase(openFeeds(), this);
}

bool RunLogFeed::isOpen(const ErrorReporter& reporter) {
    return std::any_of(openFeeds().begin(), openFeeds().end(),
                       [&](const RunLogFeed* f) { return &f->m_reporter == &reporter; });
}

void RunLogFeed::feed(const ErrorReporter& reporter, const QString& text) {
    const auto open =
        std::find_if(openFeeds().begin(), openFeeds().end(),
                     [&](const RunLogFeed* f) { return &f->m_reporter == &reporter; });
    // m_writing is set while the writer runs, so a failing line reported back to this reporter
    // returns here and stops.
    if (open == openFeeds().end() || (*open)->m_writing)
        return;
    RunLogFeed& feed = **open;
    feed.m_writing = true;
    QString line = text;
    // CRLF goes first so it becomes one blank: "a\r\nb" gives "a b", not "a  b".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    feed.m_write(line);
    feed.m_writing = false;
}

} // namespace kl::base
