#include "settings/clock_table.h"

#include <QSet>
#include <QStringList>

#include "platform/event_pump.h"
#include "settings/clock_lines.h"
#include "settings/credential_crypt.h"
#include "settings/ini_access.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

QStringList clocksSectionLines(state::AppContext& app) {
    QStringList lines = strGetIniFileSection(app, ClocksSection).split(QChar(0));
    lines.removeLast(); // the piece after the last separator is not a line
    return lines;
}

QString clockKey(qsizetype number) {
    return QStringLiteral("Clock") + QString::number(number);
}

// A line with a value too short for a clock (cut by hand, or by an older program) stays in
// the file as it is, so whoever cut it can still mend it; an empty value is no loss.
bool isKeptAsItIs(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString value = line.mid(equals + 1);
    return !value.isEmpty() && !isClockLineValue(value);
}

void audit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

void auditUndecryptedCredentials(state::AppContext& app, const QString& key,
                                 const model::ClockRecord& clock) {
    const struct {
        const QString& stored;
        const char* name;
    } credentials[] = {{clock.UndecryptedUserName, "web user name"},
                       {clock.UndecryptedPassword, "web password"}};
    // Sealed credentials are not decrypted at the load; those without the form of a stored
    // credential are sure not to decrypt.
    for (const auto& credential : credentials) {
        if (!credential.stored.isEmpty() && !hasAesHexForm(credential.stored))
            audit(app, QStringLiteral("[CLOCKS] %1: the %2 does not decrypt; its stored text is "
                                      "kept and saved back unchanged")
                           .arg(key, QLatin1String(credential.name)));
    }
}

} // namespace

bool readClocksSection(state::AppContext& app, qint16 defaultTimeZone,
                       std::vector<model::ClockRecord>& clocks, QString& failure) {
    clocks.clear();
    const QStringList lines = clocksSectionLines(app);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        model::ClockRecord clock;
        QString fieldFailure;
        switch (parseClockLine(app, value, defaultTimeZone, clock, fieldFailure)) {
        case ClockLineResult::Skipped:
            if (isKeptAsItIs(line))
                audit(app, QStringLiteral("[CLOCKS] %1 skipped: it holds %2 fields and a clock "
                                          "line needs at least 8; the line is kept as it is")
                               .arg(key)
                               .arg(clockLineFieldCount(value)));
            break;
        case ClockLineResult::Read:
            auditUndecryptedCredentials(app, key, clock);
            clocks.push_back(std::move(clock));
            break;
        case ClockLineResult::Bad:
            failure =
                settingsKeyPlace(app, ClocksSection, key) + QStringLiteral(": ") + fieldFailure;
            return false;
        }
    }
    return true;
}

bool writeClocksSection(state::AppContext& app, SettingsKeyWriter& out, QString& failure) {
    platform::pumpEvents();
    QStringList values;
    for (const model::ClockRecord& clock : app.ClockTable) {
        if (!clock.Kept)
            continue;
        if (!formatClockLine(app, clock, values.emplace_back(), failure))
            return false;
    }
    const QStringList present = clocksSectionLines(app);
    QSet<QString> keptKeys;
    QStringList rewritten;
    for (const QString& line : present) {
        if (isKeptAsItIs(line))
            keptKeys.insert(line.left(line.indexOf(QLatin1Char('='))).toCaseFolded());
        else if (line.contains(QLatin1Char('=')))
            rewritten << line;
    }
    QStringList lines;
    qsizetype number = 0;
    for (const QString& value : values) {
        while (keptKeys.contains(clockKey(number).toCaseFolded()))
            ++number;
        lines << clockKey(number++) + QLatin1Char('=') + value;
    }
    // A section that holds these lines already is left as it is, so a save that changed no
    // clock does not rebuild the file.
    if (lines == rewritten)
        return true;
    platform::pumpEvents();
    // Written whole: a second "Clock0" or an odd key such as "Clock01" would otherwise survive
    // beside the renumbered lines and come back as one more clock at every load.
    out.removeSectionKeys(ClocksSection, [](const QString& line) { return !isKeptAsItIs(line); });
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        out.text(ClocksSection, line.left(equals), line.mid(equals + 1));
    }
    platform::pumpEvents();
    return true;
}

} // namespace kl::settings
