#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_command_line_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using CloudAnswers = kl::test::CloudCommandLine;

// What comes in place of the clocking list (no content, a redirect, an empty 200, a proxy's
// page) fails the run in the words every HTTP family uses, and nothing is taken as processed.
TEST_F(CloudAnswers, WhatCameInPlaceOfTheServicesAnswerIsSaid) {
    const struct {
        const char* name;
        int status;
        const char* body;
        QString said;
    } cases[] = {
        {"no content", 204, "",
         u"Not the service's answer: status 204 No Content with an empty body"_s},
        {"a redirect", 302, "", u"Not the service's answer: status 302 Found with an empty body"_s},
        {"an empty 200", 200, "", u"Not the service's answer: status 200 OK with an empty body"_s},
        {"a proxy's page", 200, "<html><body>Proxy login</body></html>",
         u"Not the service's answer: status 200 OK with an HTML page"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject fault{{"path", "/APIv2/rest/Timesheets/TimeStamps"},
                                {"method", "GET"},
                                {"status", c.status},
                                {"body", c.body}};
        const QJsonObject scenario{{"generateTimeStamps", 3}, {"faults", QJsonArray{fault}}};
        ASSERT_TRUE(startSim(QJsonDocument(scenario).toJson()));
        folder.writeFile(u"Data/ERROR.TXT"_s, {});
        folder.writeFile(u"Data/CMD_STATUS.TXT"_s, {});

        EXPECT_FALSE(runProgram(u"RTV_CLOCKINGS_FROM_CLOUD"_s));

        EXPECT_EQ(exitCode, 6);
        EXPECT_TRUE(status().contains(u",FAILED!\r\n"_s)) << status().toStdString();
        EXPECT_FALSE(status().contains(u",Success\r\n"_s)) << status().toStdString();
        const QStringList reasons = clockRunLogLines();
        ASSERT_EQ(reasons.size(), 1) << reasons.join(u'\n').toStdString();
        EXPECT_TRUE(reasons[0].contains(c.said)) << reasons[0].toStdString();
        EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 3);
    }
}

// An employee file with its header and no employee leaves nothing to send: the command is
// carried out, with the reason said before its Success, and nothing goes to the service.
TEST_F(CloudAnswers, AnEmployeeFileWithNoEmployeesIsCarriedOut) {
    ASSERT_TRUE(startSim("{}"));
    folder.writeFile(u"Data/EmployeesToCloud.txt"_s,
                     "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                     "EmployeeStatus\r\n");

    EXPECT_TRUE(runProgram(u"UPLOAD_EMPLOYEES_TO_CLOUD"_s)) << exitCode;

    EXPECT_EQ(exitCode, 0);
    const QStringList lines = status().split(u"\r\n"_s).filter(u",0001.0002,Cloud,"_s);
    ASSERT_EQ(lines.size(), 2) << status().toStdString();
    EXPECT_TRUE(lines[0].endsWith(u",Nothing to send: EmployeesToCloud.txt holds no employees"_s))
        << status().toStdString();
    EXPECT_TRUE(lines[1].endsWith(u",Success"_s)) << status().toStdString();
    EXPECT_TRUE(sim.requestsTo(u"POST"_s, u"/Employees/Employees"_s).isEmpty());
}

} // namespace
