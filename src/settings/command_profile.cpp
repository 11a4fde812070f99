/*
 * Reads and rebuilds a "~"-separated list of command entries, each "code,T" or "code,F", where T
 * means the command is offered.
 */
#include "settings/command_profile.h"

namespace kl::settings::CommandProfile {

using namespace Qt::StringLiterals;

QList<Entry> parse(const QString& plain) {
    QList<Entry> entries;
    // Returns no entries for empty text, where split would otherwise give one empty entry.
    if (plain.isEmpty())
        return entries;
    for (const QString& text : plain.split(u'~')) {
        Entry entry{text, false, false};
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0) {
            entry.wellFormed = true;
            entry.offered =
                text.mid(comma + 1).section(u',', 0, 0).compare(u"T"_s, Qt::CaseInsensitive) == 0;
        }
        entries.append(entry);
    }
    return entries;
}

QString build(const std::array<std::optional<bool>, BoxCount>& ticks, const QString& stored) {
    const QList<Entry> storedEntries = parse(stored);
    QStringList entries;
    for (int code = 0; code < BoxCount; ++code) {
        const std::optional<bool>& tick = ticks[size_t(code)];
        // An unset tick keeps the stored entry's text unchanged; with three boxes, stored
        // "0,T~1,F" and ticks unset, true, unset give "0,T~1,T~2,F".
        if (!tick && code < storedEntries.size()) {
            entries << storedEntries[code].text;
            continue;
        }
        entries << QString::number(code) + (tick.value_or(false) ? u",T"_s : u",F"_s);
    }
    // Stored entries past the boxes are kept as they are, after the rebuilt ones.
    for (qsizetype extra = BoxCount; extra < storedEntries.size(); ++extra)
        entries << storedEntries[extra].text;
    return entries.join(u'~');
}

} // namespace kl::settings::CommandProfile
