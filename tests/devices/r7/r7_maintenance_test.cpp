/*
 * Tests the clock maintenance calls (relay event upload, firmware notification, firmware image
 * upload and delete, demote and reset) against the fixture's HTTP clock simulator. Each test
 * starts the simulator with a JSON scenario that can set page sizes, replies, passwords and
 * per-route faults, then runs one call through a fresh R7Call. Results are read from the call's
 * resultText, the simulator's journal of received requests, the progress lines and the audit log.
 * startClock must come before each call, and a second startClock inside a test gives a fresh
 * simulator and journal.
 */
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "devices/r7/r7_firmware.h"
#include "devices/r7/r7_fixture.h"
#include "devices/r7/r7_maintenance.h"
#include "devices/r7/r7_relay_events.h"

namespace kl::test {
namespace {

using namespace devices::r7;
using device_common::RelayEventRecord;

using Headers = QList<QPair<QString, QString>>;

// Builds `count` events whose IDs are "1" to the count as strings, each type L, active, at the
// same time and with Mon set; every other field keeps its default.
std::vector<RelayEventRecord> relayEvents(int count) {
    std::vector<RelayEventRecord> events;
    for (int n = 1; n <= count; ++n) {
        RelayEventRecord event;
        event.EventId = QString::number(n);
        event.TimeLocal = "08:30:00";
        event.EventType = "L";
        event.Mon = true;
        event.Active = true;
        events.push_back(event);
    }
    return events;
}

// A body that is not a JSON object yields an empty array here, so a size check fails rather than
// the test crashing.
QJsonArray postedEvents(const R7Request& request) {
    return QJsonDocument::fromJson(request.body).object()["RelayEvents"].toArray();
}

using R7RelayTest = R7Test;

TEST_F(R7RelayTest, ClockPageSizeSplitsTheEventsAndEachPageStartsAtElementZero) {
    ASSERT_NO_FATAL_FAILURE(startClock({{"relayPageSize", "10"}}));
    R7Call upload = call();
    EXPECT_TRUE(blnR7UploadRelayEvents(upload, relayEvents(25)));
    EXPECT_EQ(upload.resultText, "Upload Relay Events OK");
    const QList<R7Request> journal = sim->journal();
    // One DELETE, then 25 events in pages of 10 gives three POSTs of 10, 10 and 5, so four
    // requests in all.
    ASSERT_EQ(journal.size(), 4);
    EXPECT_EQ(journal[0].method, "DELETE");
    EXPECT_EQ(journal[0].path, "/API/RelayEvents");
    // Index 0 is the Host header, so Content-Type and Authorization must follow it in that order.
    EXPECT_EQ(journal[0].headers[1].first, "Content-Type");
    EXPECT_EQ(journal[0].headers[2].first, "Authorization");
    const QList<int> sizes{10, 10, 5};
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(journal[page + 1].method, "POST");
        const QJsonArray events = postedEvents(journal[page + 1]);
        ASSERT_EQ(events.size(), sizes[page]);
        // Each page restarts at element zero of its own array, and its first event ID is the
        // running count plus one: 1, 11, 21.
        EXPECT_EQ(events[0].toObject()["EventID"].toString(), QString::number(page * 10 + 1));
    }
    // Progress reports the cumulative count after each page, not the page size.
    EXPECT_EQ(progressLines(), (QStringList{"Clock # 1.2 - Clearing existing events",
                                            "Clock # 1.2 - Uploaded 10 of 25 Relay Events",
                                            "Clock # 1.2 - Uploaded 20 of 25 Relay Events",
                                            "Clock # 1.2 - Uploaded 25 of 25 Relay Events"}));
}

TEST_F(R7RelayTest, OnlyTypeMSendsTheActivationPeriodEveryOtherTheActiveFlag) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    std::vector<RelayEventRecord> events = relayEvents(3);
    events[0].EventType = "M";
    events[0].ActivationPeriod = 5;
    // The type check is case sensitive: lower-case m is sent like any other type, with Active and
    // no activation period.
    events[1].EventType = "m";
    events[1].ActivationPeriod = 5;
    R7Call upload = call();
    EXPECT_TRUE(blnR7UploadRelayEvents(upload, events));
    const QJsonArray posted = postedEvents(sim->journal()[1]);
    ASSERT_EQ(posted.size(), 3);
    const QJsonObject minutes = posted[0].toObject();
    // A type M event carries exactly 11 keys, with Activation_Period sent as a JSON number in
    // place of Active.
    EXPECT_EQ(minutes.keys().size(), 11);
    EXPECT_TRUE(minutes["Activation_Period"].isDouble());
    EXPECT_EQ(minutes["Activation_Period"].toInt(), 5);
    EXPECT_FALSE(minutes.contains("Active"));
    for (int n : {1, 2}) {
        EXPECT_FALSE(posted[n].toObject().contains("Activation_Period"));
        EXPECT_EQ(posted[n].toObject()["Active"], QJsonValue(true));
    }
    EXPECT_EQ(posted[0].toObject()["Mon"], QJsonValue(true));
    EXPECT_EQ(posted[0].toObject()["Sun"], QJsonValue(false));
}

TEST_F(R7RelayTest, AnUnusablePageSizeOfTheClockGivesWayToPaginationSize) {
    // The fallback page size; 10 events then split into pages of 4, 4 and 2.
    services.settings.PaginationSize = "4";
    for (const QJsonValue& header :
         {QJsonValue(), QJsonValue("0"), QJsonValue("ten"), QJsonValue("60")}) {
        // toString returns the given default for a non-string value, so the null case is labelled
        // as absent.
        SCOPED_TRACE(header.toString("absent").toStdString());
        QJsonObject scenario;
        // QJsonValue() is null, so the absent case leaves relayPageSize out of the scenario
        // altogether.
        if (!header.isUndefined() && !header.isNull())
            scenario["relayPageSize"] = header;
        ASSERT_NO_FATAL_FAILURE(startClock(scenario));
        R7Call upload = call();
        EXPECT_TRUE(blnR7UploadRelayEvents(upload, relayEvents(10)));
        const QList<R7Request> journal = sim->journal();
        ASSERT_EQ(journal.size(), 4) << "pages of 4, 4 and 2 after the delete";
        EXPECT_EQ(postedEvents(journal[3]).size(), 2);
    }
}

// A DELETE refused with 401 or dropped without an answer stops the upload, so the journal holds
// only the DELETE.
TEST_F(R7RelayTest, ARefusedOrSilentDeletePostsNothing) {
    struct Case {
        const char* name;
        QJsonObject fault;
        const char* text;
    };
    for (const Case& c : {Case{"refused", {{"status", 401}}, "Refused: status 401 Unauthorized"},
                          Case{"silent", {{"drop", true}}, "No answer: "}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            startClock({{"faults", QJsonObject{{"DELETE /API/RelayEvents", c.fault}}}}));
        R7Call upload = call();
        EXPECT_FALSE(blnR7UploadRelayEvents(upload, relayEvents(3)));
        EXPECT_TRUE(upload.resultText.startsWith(c.text)) << upload.resultText.toStdString();
        EXPECT_EQ(sim->journal().size(), 1);
    }
}

// With pages of 2, five events give a DELETE and three POSTs; only the first POST is refused
// (times 1), yet all three are sent and the upload still reports the 503.
TEST_F(R7RelayTest, ARefusedPageFailsTheUploadButLaterPagesStillGo) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"relayPageSize", "2"},
         {"faults",
          QJsonObject{{"POST /API/RelayEvents", QJsonObject{{"status", 503}, {"times", 1}}}}}}));
    R7Call upload = call();
    EXPECT_FALSE(blnR7UploadRelayEvents(upload, relayEvents(5)));
    EXPECT_EQ(upload.resultText, "The clock's server failed: status 503 Service Unavailable");
    EXPECT_EQ(sim->journal().size(), 4);
}

TEST_F(R7Test, FirmwareNotificationChecksumFormFollowsTheClocksRelease) {
    // The last two values are the two CRC forms; which one is sent depends on the clock's firmware
    // version.
    firmwareCrc = {"20/09/2024 09:00:00", "application.bin", 1234, "0x1A2B", "0x6699"};
    struct Case {
        QString version;
        QString crc;
    };
    for (const Case& c :
         {Case{"0.0.4.2", "0x6699"}, Case{"0.0.4.3", "0x6699"}, Case{"0.0.4.4", "0x1A2B"},
          Case{"", "0x1A2B"}, Case{"0.0.4.2 ", "0x1A2B"}}) {
        SCOPED_TRACE(c.version.toStdString());
        ASSERT_NO_FATAL_FAILURE(startClock());
        clock.FirmwareVersion = c.version;
        R7Call notify = call();
        EXPECT_TRUE(blnR7UpdateFirmwareNotification(notify));
        EXPECT_EQ(notify.resultText, "Update firmware notification OK");
        const R7Request sent = sim->journal()[0];
        EXPECT_EQ(sent.path, "/API/Firmware");
        EXPECT_EQ(sent.headers.size(), 3) << "Host, Authorization and the length only";
        // The body is compared byte for byte, so key order and the unquoted FileSize matter.
        EXPECT_EQ(sent.body, "{\"MetaName\":\"20/09/2024 09:00:00\",\"FileName\":"
                             "\"application.bin\",\"FileSize\":1234,\"FileCRC\":\"" +
                                 c.crc.toUtf8() + "\"}");
    }
}

TEST_F(R7Test, FirmwareNotificationRefusalsAndAnswersThatAreNotJson) {
    struct Case {
        const char* name;
        QJsonObject reply;
        bool result;
        QString text;
    };
    const QList<Case> cases{
        {"validation errors", {{"ValidationErrors", "x"}}, false, "Firmware upload aborted!"},
        {"not JSON", {{"notJson", true}}, false, "as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock({{"firmwareReply", c.reply}}));
        R7Call notify = call();
        // Presetting the text shows whether the call overwrote it: a reply that is not JSON leaves
        // it untouched.
        notify.resultText = "as it was";
        EXPECT_EQ(blnR7UpdateFirmwareNotification(notify), c.result);
        EXPECT_EQ(notify.resultText, c.text);
    }
    EXPECT_TRUE(auditLog().contains("blnR7UpdateFirmwareNotification Failed! "));
}

TEST_F(R7Test, FirmwareImageGoesWholeAsOctetStreamAndRefusalsAreLoggedWithTheirCode) {
    QByteArray image(300'000, '\0');
    for (int n = 0; n < image.size(); ++n)
        image[n] = char(n * 7 % 251);
    folder.writeFile("application.bin", image);
    ASSERT_NO_FATAL_FAILURE(startClock());
    R7Call put = call();
    EXPECT_TRUE(blnR7PutFirmware(put));
    EXPECT_EQ(put.resultText, "Soft reset in progress");
    const R7Request sent = sim->journal()[0];
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path, "/application.bin");
    EXPECT_EQ(sent.bodyLength, image.size());
    EXPECT_EQ(sent.bodySha256, QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(sent.headers[1],
              (QPair<QString, QString>{"Content-Type", "application/octet-stream"}));
    EXPECT_TRUE(auditLog().contains("blnR7PutFirmware - LastRequestHeader PUT /application.bin"));
    // The Authorization value is masked in the logged request header, and the encoded credential's
    // prefix never appears.
    EXPECT_TRUE(auditLog().contains("Authorization: ****\r\n"));
    EXPECT_FALSE(auditLog().contains("YWRtaW4")) << "the credential is never logged";
    EXPECT_TRUE(auditLog().contains("blnR7PutFirmware - PercentDoneOnSend 100"));

    // A restarted simulator refuses the PUT with 500, and the audit line carries both the reason
    // phrase and the code.
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"faults", QJsonObject{{"PUT /application.bin", QJsonObject{{"status", 500}}}}}}));
    R7Call refused = call();
    EXPECT_FALSE(blnR7PutFirmware(refused));
    EXPECT_TRUE(auditLog().contains(
        "blnR7PutFirmware Failed rest.ResponseStatusCode! - Internal Server Error (Error Code - "
        "500)"));
}

TEST_F(R7Test, AMissingFirmwareImageFailsBeforeAnyRequest) {
    // No application.bin is written to the folder, so the read fails and no request is sent.
    ASSERT_NO_FATAL_FAILURE(startClock());
    R7Call put = call();
    EXPECT_FALSE(blnR7PutFirmware(put));
    EXPECT_EQ(put.resultText, "application.bin could not be read: nothing sent");
    EXPECT_TRUE(sim->journal().isEmpty());
    EXPECT_TRUE(auditLog().contains("blnR7PutFirmware Failed rest.FullRequestStream! - "));
}

TEST_F(R7Test, FirmwareDeleteCountsNoImageAsDoneAndRefusalsAsFailures) {
    struct Case {
        const char* name;
        QJsonObject scenario;
        bool result;
        QString text;
    };
    // A delete is a PUT of "{}" to the image path; finding no image still counts as success.
    const QList<Case> cases{
        {"held", {{"image", true}}, true, "File deleted"},
        {"none held", {}, true, "No file found"},
        {"refused",
         {{"faults", QJsonObject{{"PUT /application.bin", QJsonObject{{"status", 401}}}}}},
         false,
         "Refused: status 401 Unauthorized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock(c.scenario));
        R7Call remove = call();
        EXPECT_EQ(blnR7DeleteFirmware(remove), c.result);
        EXPECT_EQ(remove.resultText, c.text);
        EXPECT_EQ(sim->journal()[0].body, "{}");
    }
}

TEST_F(R7Test, DemoteAndResetSucceedOnlyWith200) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    R7Call demote = call();
    EXPECT_TRUE(blnR7RemoveAdmin(demote));
    const R7Request sent = sim->journal()[0];
    EXPECT_EQ(sent.path, "/API/Demote");
    EXPECT_EQ(sent.body, "{\"Method\":\"DemoteAll\"}");
    EXPECT_EQ(sent.headers[1].first, "Content-Type");
    EXPECT_EQ(sent.headers[2].first, "Authorization");
    R7Call reset = call();
    EXPECT_TRUE(blnR7RebootDevice(reset));
    EXPECT_EQ(reset.resultText, "Soft reset in progress");
    EXPECT_EQ(sim->journal()[1].path, "/API/Reset");

    // A simulator expecting another password refuses both calls, and reset reports the credentials
    // mismatch.
    ASSERT_NO_FATAL_FAILURE(startClock({{"password", "other"}}));
    R7Call refusedDemote = call();
    EXPECT_FALSE(blnR7RemoveAdmin(refusedDemote));
    R7Call refusedReset = call();
    EXPECT_FALSE(blnR7RebootDevice(refusedReset));
    EXPECT_EQ(refusedReset.resultText, "Forbidden, credentials mismatch");
}

} // namespace
} // namespace kl::test
