#include "settings/clock_table.h"

#include <algorithm>

#include <QSet>
#include <QStringList>

#include "platform/event_pump.h"
#include "platform/profile_text.h"
#include "settings/clock_lines.h"
#include "settings/clock_names.h"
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

// A stray byte: a control character, which no window writes, or a NUL, which a write cut off
// by a power cut can leave.
bool isStrayByte(QChar c) {
    return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f ||
           c == platform::ProfileText::NulStandIn;
}

QString strayByteText(QChar c) {
    const uint byte = c == platform::ProfileText::NulStandIn ? 0 : uint(c.unicode());
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// Why the clock of a line's value cannot be served, or empty when it can: a value cut short,
// one holding stray bytes, or a site or clock number that is no number, which no clock answers
// to.
QString unreadableReason(const QString& value) {
    if (!isClockLineValue(value))
        return QStringLiteral("it is cut short: it holds %1 fields and a clock line needs at "
                              "least 8")
            .arg(clockLineFieldCount(value));
    const auto stray = std::find_if(value.cbegin(), value.cend(), isStrayByte);
    if (stray != value.cend())
        return QStringLiteral("it holds a stray byte %1 in %2")
            .arg(strayByteText(*stray),
                 clockLineFieldName(value.first(stray - value.cbegin()).count(QLatin1Char(','))));
    const QStringList fields = value.split(QLatin1Char(','));
    QString address;
    QString failure;
    if (!formatClockAddress(fields[0], QStringLiteral("1"), address, failure))
        return QStringLiteral("its site number is no number: ") + failure;
    if (!formatClockAddress(QStringLiteral("1"), fields[1], address, failure))
        return QStringLiteral("its clock number is no number: ") + failure;
    return {};
}

// Why a line holding a value cannot be read: its key or its value is damaged.
QString unreadableLineReason(const QString& key, const QString& value) {
    const auto stray = std::find_if(key.cbegin(), key.cend(), isStrayByte);
    if (stray != key.cend())
        return QStringLiteral("its key holds a stray byte ") + strayByteText(*stray);
    return unreadableReason(value);
}

// A line that holds a value and cannot be read stays in the file as it is, so whoever damaged
// it can still mend it; an empty value is no loss.
bool isKeptAsItIs(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString value = line.mid(equals + 1);
    return !value.isEmpty() && !unreadableLineReason(line.left(equals), value).isEmpty();
}

// What the load read past goes to the audit log and among the start's notices.
void noteLoad(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
    app.SettingsLoadNotices << text;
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
            noteLoad(app, QStringLiteral("[CLOCKS] %1: the %2 does not decrypt; its stored text "
                                         "is kept and saved back unchanged")
                              .arg(key, QLatin1String(credential.name)));
    }
}

} // namespace

bool readClocksSection(state::AppContext& app, qint16 defaultTimeZone,
                       std::vector<model::ClockRecord>& clocks, QString& failure) {
    clocks.clear();
    app.UnreadableClockLines.clear();
    const QStringList lines = clocksSectionLines(app);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (value.isEmpty())
            continue;
        // Not parsed: a field read past a stray byte could take a value no one gave it.
        if (const QString reason = unreadableLineReason(key, value); !reason.isEmpty()) {
            const QString notice = QStringLiteral("[CLOCKS] %1 cannot be read, so no run serves "
                                                  "its clock: %2; the line is kept as it is")
                                       .arg(key, reason);
            noteLoad(app, notice);
            app.UnreadableClockLines << notice;
            continue;
        }
        model::ClockRecord clock;
        QString fieldFailure;
        const ClockLineResult result =
            parseClockLine(app, value, defaultTimeZone, clock, fieldFailure);
        if (result == ClockLineResult::Bad) {
            failure =
                settingsKeyPlace(app, ClocksSection, key) + QStringLiteral(": ") + fieldFailure;
            return false;
        }
        auditUndecryptedCredentials(app, key, clock);
        clocks.push_back(std::move(clock));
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
