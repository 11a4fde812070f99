#include "state/app_context.h"

#include <optional>
#include <utility>

#include "base/log_writer.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace kl::state {

AppContext::AppContext() {
    tmrWait.setObjectName(QStringLiteral("tmrWait"));
    tmrWait.setSingleShot(true);
    // A log line that cannot be written is reported once, without a box, under the shell.
    log.setFailureHandler([this](const QString& description) {
        reporter.subReportError(false, QStringLiteral("basThisApp"), QString(), QString(), 0,
                                description);
    });
}

void AppContext::setProgressWindow(base::ProgressWindow* window) {
    m_progressWindow = window ? window : &m_noProgressWindow;
}

namespace {

// The time of day as a progress line shows it, made once a second: a download shows a line for
// every request.
const QString& timeOfDayText(const QTime& time) {
    thread_local std::optional<int> shownSecond;
    thread_local QString shown;
    const int second = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1;
    if (second != shownSecond) {
        shownSecond = second;
        shown = base::strTimeOfDay(time);
    }
    return shown;
}

// A clock's response is logged as it came; any other line, which may quote what a device said,
// stays one line.
void writeProgressLine(AppContext& app, const QString& said, bool clockResponse) {
    const QString text = clockResponse ? said : base::oneLineText(said);
    // A download shows a line for every request: with the log off, its line is not even made.
    if (app.log.writesLines()) {
        const QString marker = clockResponse ? QStringLiteral("****CLOCK RESPONSE****") : QString();
        app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                            marker + QLatin1Char(' ') + text);
    }
    // Put together in one allocation: a download shows a line for every request.
    const QString& time = timeOfDayText(platform::Clock::localReading().time);
    QString line;
    line.reserve(time.size() + 1 + text.size());
    line.append(time).append(u' ').append(text);
    app.messageLog.prepend(line);
}

bool writeDueProgressLine(AppContext& app) {
    const std::optional<QString> due = std::exchange(app.dueProgressInfo, std::nullopt);
    if (due)
        writeProgressLine(app, *due, false);
    return due.has_value();
}

} // namespace

void subShowProgressInfo(AppContext& app, const QString& text, bool clockResponse) {
    writeDueProgressLine(app);
    writeProgressLine(app, text, clockResponse);
    platform::pumpEvents();
}

void deferProgressInfo(AppContext& app, const QString& text) {
    if (app.log.writesLines()) {
        subShowProgressInfo(app, text, false);
        return;
    }
    showDueProgressInfo(app);
    app.dueProgressInfo = text;
}

void showDueProgressInfo(AppContext& app) {
    // A download's lines come hundreds a second: a turn of the events for each would cost more
    // than the request, one every few milliseconds keeps the window answering and STOP heard.
    if (writeDueProgressLine(app))
        platform::pumpEventsWhenDue();
}

} // namespace kl::state
