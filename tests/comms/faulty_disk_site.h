#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>

#include "mixed_family_site.h"
#include "support/generous_wait.h"

namespace kl::test {

// A site whose clocks the program downloads as a calling program runs it, with the C library's
// write or flush of some files failing (support/flush_fault.cpp, preloaded): the flush and
// write failure tests share it.
class FaultyDiskSite : public MixedFamilySite {
protected:
    // Adds a clock of `family`, numbered `number`, on its simulator, holding two clockings
    // (the legacy clock a third of a date no calendar has, which goes to the reject file).
    void addClock(model::DeviceFamily family, const QString& number = "1") {
        using model::DeviceFamily;
        if (family == DeviceFamily::Legacy) {
            const QJsonObject scenario{
                {"site", "0001"},
                {"clock", "0001"},
                {"clockings", QJsonArray{"0001.0001,I,1000,02/03/2026,08:00:00,,,,,,",
                                         "0001.0001,I,1001,02/03/2026,08:01:00,,,,,,",
                                         "0001.0001,I,1002,29/02/2023,08:02:00,,,,,,"}}};
            ASSERT_TRUE(sim.start(QJsonDocument(scenario).toJson()))
                << sim.errorText().toStdString();
            site.clocks << tcpClock(number, "Gate", sim.port());
        } else if (family == DeviceFamily::ZkTeco) {
            const QString address = freshLoopbackAddress();
            ASSERT_TRUE(zk.start(R"({"clocks": [{"paceMs": 0, "generatedRecords": 2,
                                                 "time": "2022-03-05 08:00:00"}]})",
                                 address, 4370))
                << zk.errorText().toStdString();
            TestClock door = tcpClock(number, "Door", 4370);
            door.ipAddress = address;
            door.family = family;
            site.clocks << door;
        } else if (family == DeviceFamily::FaceTerminal) {
            ASSERT_TRUE(face.start(QJsonObject{{"password", ""}, {"generate", 2}}))
                << face.failure().toStdString();
            TestClock lobby = tcpClock(number, "Lobby", face.clockPort());
            lobby.ipAddress = face.address();
            lobby.family = family;
            site.clocks << lobby;
        } else {
            QJsonArray clockings;
            for (const char* id : {"c1", "c2"})
                clockings.append(QJsonObject{{"ID", id},
                                             {"Direction", "I"},
                                             {"CardID", id},
                                             {"DateTime", "2022-03-05T14:07:09"}});
            ASSERT_TRUE(
                r7.start(QJsonObject{{"user", ""}, {"password", ""}, {"clockings", clockings}}))
                << r7.failure().toStdString();
            TestClock dock = tcpClock(number, "Dock", r7.port());
            dock.family = family;
            site.clocks << dock;
        }
        writeSite();
    }

    // Runs RTVWITHCLEAR as a calling program would, with the flushes of the files matching
    // `faultyFiles` failing when it is given, and the stand-in's other settings in `more`; the
    // exit code, and standard error in `stderrText`.
    int runProgram(const QString& faultyFiles = {}, const QMap<QString, QString>& more = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (!faultyFiles.isEmpty()) {
            environment.insert("LD_PRELOAD", KL_FLUSH_FAULT_LIBRARY);
            environment.insert("KL_FLUSH_FAULT_PATH", faultyFiles);
        }
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            environment.insert(it.key(), it.value());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, {"RTVWITHCLEAR"});
        if (!program.waitForFinished(GenerousWaitMs)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        killed = program.exitStatus() == QProcess::CrashExit;
        stderrText = QString::fromLocal8Bit(program.readAllStandardError());
        return program.exitCode();
    }

    // Begins the site anew: the clock holding its clockings again, and none of the files the
    // runs wrote.
    void resetSite() {
        sim.stop();
        site.clocks.clear();
        for (const QString name : {"Archive", "Logs"})
            QDir(folder.filePath(name)).removeRecursively();
        QDir programFolder(folder.path());
        for (const QString& name :
             programFolder.entryList({"PendingClockings_*", "SaveInProgress.journal"}))
            programFolder.remove(name);
        QDir dataFolder(folder.filePath("Data"));
        for (const QString& name : dataFolder.entryList({"*Transactions*"}))
            dataFolder.remove(name);
        ASSERT_NO_FATAL_FAILURE(addClock(model::DeviceFamily::Legacy));
    }

    // The legacy clock holding a clocking of card `firstCard` + n at each of `times` on 2 March
    // 2026, as the only clock.
    void clockHolds(const QStringList& times, int firstCard = 2000) {
        sim.stop();
        QJsonArray clockings;
        for (qsizetype at = 0; at < times.size(); ++at)
            clockings.append(
                QString("0001.0001,I,%1,02/03/2026,%2,,,,,,").arg(firstCard + at).arg(times[at]));
        ASSERT_TRUE(sim.start(
            QJsonDocument(
                QJsonObject{{"site", "0001"}, {"clock", "0001"}, {"clockings", clockings}})
                .toJson()))
            << sim.errorText().toStdString();
        site.clocks = {tcpClock("1", "Gate", sim.port())};
        writeSite();
    }

    // Adds a second export slot, writing Data2, archived in Archive/Alternate1.
    void addSecondSlot() {
        QDir(folder.path()).mkdir("Data2");
        site.moreData << "ClockImportExportDir1=" + folder.filePath("Data2")
                      << "TransFileFormat1=TXT";
        writeSite();
    }
    // The lines of the archive files in `archiveFolder` ("Primary", "Alternate1").
    QStringList archiveLines(const QString& archiveFolder) const {
        QStringList lines;
        const QString path = "Archive/" + archiveFolder;
        for (const QString& file : QDir(folder.filePath(path)).entryList({"Transactions*"}))
            lines << QString::fromLatin1(folder.readFile(path + "/" + file))
                         .split("\r\n", Qt::SkipEmptyParts);
        return lines;
    }
    bool journalKept() const { return QFile::exists(folder.filePath("SaveInProgress.journal")); }

    // The lines of every payroll, archive and reject file, by file.
    QMap<QString, QStringList> savedLines() const {
        QMap<QString, QStringList> lines;
        for (const QString& name : {QString("Data"), QString("Archive/Primary")}) {
            for (const QString& file : QDir(folder.filePath(name)).entryList({"*Transactions*"})) {
                QStringList fileLines =
                    QString::fromLatin1(folder.readFile(name + "/" + file)).split("\r\n");
                fileLines.removeAll(QString());
                lines[name + "/" + file] = fileLines;
            }
        }
        return lines;
    }

    // `lines` hold no line twice.
    static void expectEachOnce(const QStringList& lines) {
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size())
            << lines.join('\n').toStdString();
    }

    QString stderrText;
    // The last run died of a signal (the stand-in's kill).
    bool killed = false;
};

} // namespace kl::test
