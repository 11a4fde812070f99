#pragma once

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include "../devices/face_terminal/face_terminal_sim.h"
#include "../devices/r7/r7_clock_sim.h"
#include "../devices/zk/vf_series_sim.h"
#include "support/dashboard_fixture.h"

namespace kl::test {

// A site of clocks of every family, each on its simulator, run from the command line by the
// dashboard: the upload and download tests of mixed sites share it.
class MixedFamilySite : public DashboardFixture {
protected:
    // A legacy clock 1.1 "Gate" and a second legacy clock 1.4 "Yard" on the simulator, a
    // VF-series clock 1.2 "Door" and a cloud clock 1.3 "Cloud".
    void startClocks(const QByteArray& legacyScenario = {}) {
        ASSERT_TRUE(sim.start(legacyScenario)) << sim.errorText().toStdString();
        const QString zkAddress = freshLoopbackAddress();
        ASSERT_TRUE(zk.start({}, zkAddress, 4370)) << zk.errorText().toStdString();
        TestClock door = tcpClock("2", "Door", 4370);
        door.ipAddress = zkAddress;
        door.family = model::DeviceFamily::ZkTeco;
        TestClock cloud = tcpClock("3", "Cloud", 0);
        cloud.family = model::DeviceFamily::Cloud;
        site.clocks = {tcpClock("1", "Gate", sim.port()), door, cloud,
                       tcpClock("4", "Yard", sim.port())};
    }

    int run(const QString& keyword) {
        writeSite();
        if (!load()) {
            ADD_FAILURE() << "the dashboard did not load";
            return -1;
        }
        return dashboard->runCommandLine(keyword);
    }

    // Each clock's result-line messages, by clock name.
    QMap<QString, QStringList> clockMessages() const {
        QMap<QString, QStringList> messages;
        for (const QString& line : dataLines("CMD_STATUS.TXT").mid(1)) {
            const QString name = line.section(',', 3, 3);
            if (!name.isEmpty())
                messages[name] << line.section(',', 5);
        }
        return messages;
    }

    // Adds an R7-series clock 1.5 "Dock" and a face terminal 1.6 "Lobby", both on their
    // simulators with an empty login; the R7 clock answers with `r7Faults`.
    void addR7AndFaceClocks(const QJsonObject& r7Faults = {}) {
        ASSERT_TRUE(r7.start(QJsonObject{{"user", ""}, {"password", ""}, {"faults", r7Faults}}))
            << r7.failure().toStdString();
        ASSERT_TRUE(face.start(QJsonObject{{"password", ""},
                                           {"information", QJsonObject{{"personCount", 0}}},
                                           {"persons", QJsonArray{}}}))
            << face.failure().toStdString();
        TestClock dock = tcpClock("5", "Dock", r7.port());
        dock.family = model::DeviceFamily::R7;
        TestClock lobby = tcpClock("6", "Lobby", face.clockPort());
        lobby.ipAddress = face.address();
        lobby.family = model::DeviceFamily::FaceTerminal;
        site.clocks << dock << lobby;
    }

    // The bodies of the R7 clock's employee posts and the face terminal's person records.
    QStringList r7EmployeePosts() const {
        QStringList bodies;
        for (const R7Request& request : r7.journal()) {
            if (request.method == "POST" && request.path.startsWith("/API/Employees"))
                bodies << QString::fromUtf8(request.body);
        }
        return bodies;
    }
    QStringList facePersonIds() const {
        QStringList ids;
        for (const FaceRequest& request : face.journal()) {
            if (request.path.startsWith("/person/create") ||
                request.path.startsWith("/person/update"))
                ids << request.nested.value("person").toObject().value("id").toString();
        }
        return ids;
    }

    // Whether ERROR.TXT has the line `text` about the clock `name`, named as every line about
    // a clock is: "Clock <address> <name> at <connection>: <text>".
    bool runLogSays(const QString& name, const QString& text) const {
        const QStringList lines = dataLines("ERROR.TXT");
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith("Clock 0001.") && line.contains(" " + name + " at ") &&
                   line.endsWith(": " + text);
        });
    }

    QStringList framesFor(const QByteArray& clock, const QByteArray& code) const {
        QStringList data;
        for (const SimFrame& frame : sim.frames()) {
            if (frame.clock == clock && frame.code == code)
                data << QString::fromLatin1(frame.data);
        }
        return data;
    }

    VfSeriesSim zk;
    R7ClockSim r7;
    FaceTerminalSim face;
};

} // namespace kl::test
