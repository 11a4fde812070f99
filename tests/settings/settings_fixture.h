#pragma once

#include <gtest/gtest.h>

#include <QDateTime>

#include "settings/ini_access.h"
#include "settings/settings_file.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// A program folder of its own, a clock pinned at 11 December 2026 09:30, scripted dialogs
// and a fresh application context, with the settings load and save at hand.
class SettingsFixture : public ::testing::Test {
protected:
    bool load() {
        QString failure;
        const bool loaded = settings::readSettingsFile(app, failure);
        lastFailure = failure;
        return loaded;
    }
    bool save() {
        QString failure;
        const bool saved = settings::writeSettingsFile(app, failure);
        lastFailure = failure;
        return saved;
    }
    // One key of KVDClock.ini as the file holds it now.
    QString detail(const char* section, const char* key) {
        return settings::strGetIniFileDetail(app, section, key);
    }
    // Loads KVDClock.ini made of `text`, failing the test when the load fails.
    void loadFile(const QByteArray& text) {
        folder.writeFile("KVDClock.ini", text);
        ASSERT_TRUE(load()) << lastFailure.toStdString();
    }

    TempProgramFolder folder;
    PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    QString lastFailure;
};

} // namespace kl::test
