#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include "export/archive_writer.h"
#include "export/clocking_save.h"
#include "export/export_writer.h"
#include "export/writer_run.h"
#include "platform/journal/append_transaction.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// Card 1234 in and out on 5 March 2024.
const QByteArray TwoClockings = "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,\r\n"
                                "0001.0002,O,1234,05/03/2024,17:45:00,,,,,,\r\n";

// A program folder with a data folder, one named clock, audit logging on and the clock
// pinned to 31 January 2024 08:30:05; every slot starts switched off (format "-").
class ExportFixture : public ::testing::Test {
protected:
    ExportFixture() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.settings.CreateZeoLengthExportsEnabled = true;
        for (int slot = 0; slot < model::ExportSlotCount; ++slot)
            app.settings.TransFileFormat[slot] = QStringLiteral("-");
        QDir().mkpath(dataFolder());
        // Slot 0's folder is the data folder, where Employee.txt and the mapping are read.
        app.settings.ClockImportExportDir[0] = dataFolder();
        model::ClockRecord clock;
        clock.SiteNumber = QStringLiteral("1");
        clock.ClockNumber = QStringLiteral("2");
        clock.ClockName = QStringLiteral("Front Door");
        clock.IPAddress = QStringLiteral("192.168.1.250");
        clock.SerialNumber = QStringLiteral(" SN-77 ");
        app.ClockTable.push_back(clock);
    }

    QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }
    QString dataPath(const QString& name) const { return dataFolder() + QLatin1Char('/') + name; }
    QByteArray dataFile(const QString& name) const {
        return folder.readFile(QStringLiteral("data/") + name);
    }
    QStringList dataFiles() const {
        QStringList files = QDir(dataFolder()).entryList(QDir::Files);
        files.sort();
        return files;
    }

    void useSlot(int slot, const QString& format, const QString& slotFolder = {}) {
        app.settings.TransFileFormat[slot] = format;
        app.settings.ClockImportExportDir[slot] = slotFolder.isEmpty() ? dataFolder() : slotFolder;
    }

    // The integration link on, in `mode`.
    void useQueue(const QString& mode) {
        app.ExtDbSettings.Enabled = true;
        app.ExtDbSettings.ConnectionType = mode;
    }
    // Employee.txt in the data folder with one employee per card, for every clock.
    void writeEmployees(const QStringList& cards) const {
        QByteArray lines;
        for (const QString& card : cards)
            lines += "****.****," + card.toLatin1() + ",Employee " + card.toLatin1() + "\r\n";
        folder.writeFile(QStringLiteral("data/Employee.txt"), lines);
    }

    // A device's save: one unit, the export then the archive copies.
    exporting::ClockingSaveResult saveText(const QByteArray& text) {
        platform::journal::AppendTransaction unit(exporting::saveJournal(app));
        const exporting::ClockingSaveResult saved = exporting::saveClockings(
            app, exporting::ClockingText(QString::fromLatin1(text)), unit, true);
        if (saved.exported)
            unit.finish();
        return saved;
    }
    bool exportText(const QByteArray& text) {
        return exporting::blnWritePacketToEmpRecsFile(app, QString::fromLatin1(text));
    }
    bool archiveText(const QByteArray& text) {
        return exporting::blnWritePacketToArchiveFile(app, QString::fromLatin1(text));
    }

    // The audit log's lines, without their time stamps; an error report's description is a
    // line of its own.
    QStringList logTexts() const {
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d [AP]M: "));
        const QString log = QString::fromLatin1(
            folder.readFile(QStringLiteral("Logs/General Logs/Audit_20240131.log")));
        QStringList texts = log.split(QStringLiteral("\r\n"));
        texts.removeLast();
        for (QString& text : texts)
            text.remove(stamp);
        return texts;
    }
    // True when a log line holds `fragment`.
    bool logged(const QString& fragment) const {
        const QStringList texts = logTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.contains(fragment); });
    }

    TempProgramFolder folder;
    PinnedClock clock{QDateTime(QDate(2024, 1, 31), QTime(8, 30, 5))};
    state::AppContext app;
};

} // namespace kl::test
