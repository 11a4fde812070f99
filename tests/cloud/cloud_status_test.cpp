/*
 * Checks three pieces of the cloud layer by their outputs alone: the text given for each service
 * status, the request address built from base, API version, area, method, key and extra
 * parameters, and which command numbers each class test accepts. Each test is driven by a table or
 * a loop, and SCOPED_TRACE names the input that failed.
 */
#include <gtest/gtest.h>

#include "cloud/cloud_address.h"
#include "cloud/cloud_commands.h"
#include "cloud/cloud_status.h"

using namespace kl::cloud;

namespace {

TEST(CloudStatusText, NamesTheStatusesTheServiceUses) {
    // Statuses outside the six named ones, such as 404, 500 and 0, all get the same fallback text.
    const struct {
        qint16 status;
        const char* text;
    } cases[] = {
        {200, "OK"},
        {400, "Error Code400 Bad Request. Check API documentation"},
        {401, "Error Code401 Unauthorised. Check API Credentials"},
        {403, "Error Code403 Forbidden or Account Expired"},
        {413, "Error Code413 Payload too large, exceeds subscription plan"},
        {503, "Error Code503 Organisation Offline"},
        {404, "-Unknown-"},
        {500, "-Unknown-"},
        {0, "-Unknown-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(strCloudStatusText(c.status), c.text);
    }
}

TEST(CloudRequestUrl, JoinsOneSlashAndEncodesTheKeyAndEveryValue) {
    // A base with or without a trailing slash gives exactly one slash before APIvN. The key's &
    // and = are percent-encoded, as are the commas in later values, which follow the key in the
    // order given.
    EXPECT_EQ(cloudRequestUrl("https://h:1", CloudApiVersion::V2, "Account", "GetStatus", "K"),
              "https://h:1/APIv2/rest/Account/GetStatus?API_key=K");
    EXPECT_EQ(
        cloudRequestUrl("https://h/", CloudApiVersion::V1, "Timesheets", "GetTimeStamps", "a&b=c"),
        "https://h/APIv1/rest/Timesheets/GetTimeStamps?API_key=a%26b%3Dc");
    EXPECT_EQ(
        cloudRequestUrl("https://h", CloudApiVersion::V2, "JobCostings", "JobCostings", "K",
                        {{"JobActivityLevel", "2,3,4,5"}, {"Page", "2"}}),
        "https://h/APIv2/rest/JobCostings/JobCostings?API_key=K&JobActivityLevel=2%2C3%2C4%2C5"
        "&Page=2");
}

TEST(CloudCommandClasses, TestTheNumberOnly) {
    // Sweeping from -1 to 101 crosses both edges of every range. Only 25 is an upload, 18 to 21
    // are cloud mode and 22 to 24 are desktop mode, so no number falls in two classes.
    for (qint16 command = -1; command <= 101; ++command) {
        SCOPED_TRACE(command);
        EXPECT_EQ(blnIsUploadBioImagesCommand(command), command == 25);
        EXPECT_EQ(blnIsCloudModeCommand(command), command >= 18 && command <= 21);
        EXPECT_EQ(blnIsDesktopModeCommand(command), command >= 22 && command <= 24);
    }
}

} // namespace
