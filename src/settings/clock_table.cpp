#include "settings/clock_table.h"

#include <QStringList>

#include "platform/event_pump.h"
#include "settings/clock_lines.h"
#include "settings/ini_access.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

QStringList clocksSectionLines(app::AppContext& app) {
    QStringList lines = strGetIniFileSection(app, ClocksSection).split(QChar(0));
    lines.removeLast(); // the piece after the last separator is not a line
    return lines;
}

QString clockKey(qsizetype number) {
    return QStringLiteral("Clock") + QString::number(number);
}

} // namespace

bool readClocksSection(app::AppContext& app, qint16 defaultTimeZone,
                       std::vector<ClockRecord>& clocks, QString& failure) {
    clocks.clear();
    const QStringList lines = clocksSectionLines(app);
    for (qsizetype lineNumber = 0; lineNumber < lines.size(); ++lineNumber) {
        const QString& line = lines[lineNumber];
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        ClockRecord clock;
        QString fieldFailure;
        switch (parseClockLine(app, line.mid(equals + 1), defaultTimeZone, clock, fieldFailure)) {
        case ClockLineResult::Skipped:
            break;
        case ClockLineResult::Read:
            clocks.push_back(std::move(clock));
            break;
        case ClockLineResult::Bad:
            failure = QStringLiteral("[CLOCKS] %1: %2").arg(line.left(equals), fieldFailure);
            return false;
        }
    }
    return true;
}

bool writeClocksSection(app::AppContext& app, SettingsKeyWriter& out, QString& failure) {
    platform::pumpEvents();
    qsizetype written = 0;
    for (const ClockRecord& clock : app.ClockTable) {
        if (!clock.Kept)
            continue;
        QString value;
        if (!formatClockLine(app, clock, value, failure))
            return false;
        out.text(ClocksSection, clockKey(written++), value);
    }
    platform::pumpEvents();
    const qsizetype lineCount = clocksSectionLines(app).size();
    for (qsizetype surplus = written; surplus < lineCount; ++surplus)
        out.text(ClocksSection, clockKey(surplus), QString());
    platform::pumpEvents();
    return true;
}

} // namespace kl::settings
