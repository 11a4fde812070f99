/*
 * Builds a program folder whose settings file turns audit and error logging on, holds a details
 * version and three stored zones, and reads that file into the app context before each test body
 * runs. A test serves a definitions file through publish, which also points the app's update
 * location at the local server. It then checks the request count, the settings bytes on disk, the
 * day's audit log and the loaded zone names. The date auditLog looks up is the pinned clock's
 * date.
 */
#pragma once

#include <gtest/gtest.h>

#include <QFile>

#include "base/log_writer.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "support/http_test_server.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// A program folder whose KVDClock.ini holds three zones and version "1.0", loaded, with the
// clock pinned at 11 December 2026 09:30 and an HTTP server whose folder a test fills.
class UpdateFixture : public ::testing::Test {
protected:
    // Zone lines as stored. Each has an index, a leading 0 or 1 field, an offset, a name and two
    // date fields, which are filled only on the first line.
    static constexpr const char* StoredZones = "0=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\n"
                                               "1=0,GMT+08:00,Perth,,\r\n"
                                               "2=0,GMT+09:30,Darwin,,\r\n";

    UpdateFixture() {
        folder.writeFile("KVDClock.ini",
                         QByteArray("[DATA]\r\nAuditLogEnabled=True\r\n"
                                    "LogGeneralErrors=True\r\n"
                                    "[DETAILS]\r\nVersionLastTimeZoneDetails=1.0\r\n"
                                    "[TIMEZONE_DETAILS]\r\n") +
                             StoredZones);
        // EXPECT rather than ASSERT, so a failed read is recorded and the test still goes on.
        EXPECT_TRUE(settings::blnReadIniFiles(app));
    }

    // A definitions file as the server publishes it.
    static QByteArray definitions(const QByteArray& version, const QByteArray& zoneLines) {
        return "[DETAILS]\r\nVersion=" + version + "\r\nCreated=01-Dec-2026\r\n\r\n" +
               "[TIMEZONE_DETAILS]\r\n" + zoneLines;
    }
    // Serves `file` as TimeZoneDetails.txt and points the update location at the server.
    void publish(const QByteArray& file) {
        server.putFile("TimeZoneDetails.txt", file);
        // A failing ASSERT here returns only from publish, so the calling test keeps running. The
        // message carries the server's own failure text.
        ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
        // Set after serveFiles so that hostAndPath names the address now being served.
        app.settings.AppUpdateURL = server.hostAndPath();
    }
    int gets() const { return server.requests("GET /TimeZoneDetails.txt"); }
    QByteArray iniBytes() const { return folder.readFile("KVDClock.ini"); }
    QString auditLog() const {
        QFile file(base::LogWriter::dailyLogPath(base::GeneralLogsFolder, base::AuditPrefix,
                                                 QDate(2026, 12, 11)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QStringList zoneNames() const {
        QStringList names;
        for (const auto& zone : app.TimeZoneTable)
            names << zone.ZoneName;
        return names;
    }

    // Members are built in this order before the constructor body runs, so the folder and the
    // context exist when the settings file is written and read.
    TempProgramFolder folder;
    PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    HttpTestServer server;
};

} // namespace kl::test
