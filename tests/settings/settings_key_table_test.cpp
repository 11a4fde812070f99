/*
 * Checks both key tables: no section and name pair appears twice, and every entry has a reader or
 * a writer.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "settings/ext_db_keys.h"
#include "settings/settings_key_table.h"

namespace {

template <class Record>
void expectOneEntryPerKey(std::span<const kl::settings::SettingsKey<Record>> keys) {
    QSet<QString> seen;
    for (const kl::settings::SettingsKey<Record>& key : keys) {
        // Only the name is lowered, so "MaxLogSize" and "maxlogsize" in one section count as a
        // duplicate, while sections keep their case.
        const QString place = QStringLiteral("[%1] %2").arg(key.section, key.name.toLower());
        EXPECT_FALSE(seen.contains(place)) << place.toStdString();
        seen.insert(place);
        EXPECT_TRUE(key.read || key.write) << place.toStdString();
    }
}

TEST(SettingsKeyTable, HoldsEachKeyOnce) {
    expectOneEntryPerKey(kl::settings::settingsKeys());
    expectOneEntryPerKey(kl::settings::extDbSettingsKeys());
}

} // namespace
