/*
 * Tests BackofficeAssetApi against the cloud simulator. blnTempovantCloudBackofficeAPI takes a
 * request code and an in-out text, and it leaves the decoded asset in cloudAsset() and the result
 * in backofficeStatus(). Posting sends an asset as JSON, and fetching models rewrites models.txt
 * and the model list.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "cloud/backoffice_asset_api.h"
#include "cloud/cloud_fixture.h"

using namespace Qt::StringLiterals;

namespace {

namespace Request = kl::cloud::BackofficeRequest;

// The asset registry client against the simulator, with the user "U" and the password "P" and
// a data folder for models.txt.
class BackofficeAssets : public kl::test::CloudFixture {
protected:
    // models.txt is written to ClockImportExportDir[0], so it points at the fixture's data folder.
    BackofficeAssets() {
        QDir().mkpath(folder.filePath(u"data"_s));
        family.settings.ClockImportExportDir[0] = folder.filePath(u"data"_s);
        link.CloudBackofficeUsername = u"U"_s;
        link.CloudBackofficePassword = u"P"_s;
    }

    // Must run before any request, since the endpoint is the simulator's address.
    bool startRegistry(const QByteArray& scenario = "{}") {
        if (!startSim(scenario))
            return false;
        link.CloudBackofficeAPIEndpointURL = sim.baseUrl();
        return true;
    }

    kl::cloud::BackofficeAssetApi backoffice{
        family.services(), link, {std::chrono::seconds(2), std::chrono::seconds(2)}};
};

TEST_F(BackofficeAssets, GetAssetReadsTheAssetDecoded) {
    // Percent-encoded values come back decoded ("Acme%20Ltd" is "Acme Ltd"), a missing field reads
    // "", and the text gains ", Ping OK".
    ASSERT_TRUE(startRegistry(R"({"assets": {"SN1": {"TradingName": "Acme%20Ltd", "Model": "VF7",
                                  "SerialNumber": "SN1", "MAC": "00:11", "Notes": "a%2Cb"}}})"));
    QString text = u"SN1"_s;
    EXPECT_TRUE(backoffice.blnTempovantCloudBackofficeAPI(Request::GetAsset, text));
    EXPECT_EQ(text, "SN1, Ping OK");
    EXPECT_EQ(backoffice.cloudAsset().TradingName, "Acme Ltd");
    EXPECT_EQ(backoffice.cloudAsset().Notes, "a,b");
    EXPECT_EQ(backoffice.cloudAsset().FirmwareVersion, "");
    EXPECT_EQ(backoffice.backofficeStatus().StatusCode, 200);
}

TEST_F(BackofficeAssets, ASerialNumberCannotChangeTheQuery) {
    ASSERT_TRUE(startRegistry(R"({"assets": {"SN1": {"Model": "VF7"}}})"));
    // The whole text is one serial number, so "&SerialNumber=SN1" cannot select SN1 and Model
    // reads "-Not Available-".
    QString text = u"SN2&SerialNumber=SN1"_s;
    EXPECT_FALSE(backoffice.blnTempovantCloudBackofficeAPI(Request::GetAsset, text));
    EXPECT_EQ(backoffice.cloudAsset().Model, "-Not Available-");
}

TEST_F(BackofficeAssets, UnknownCodesSendNothing) {
    ASSERT_TRUE(startRegistry());
    // Unknown codes fail with status 400, leave the text alone and reach the simulator never.
    for (const qint16 code : {qint16(99), qint16(104)}) {
        QString text;
        EXPECT_FALSE(backoffice.blnTempovantCloudBackofficeAPI(code, text));
        EXPECT_EQ(backoffice.backofficeStatus().StatusCode, 400);
        EXPECT_EQ(text, "");
    }
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(BackofficeAssets, APingWithWrongCredentialsAddsItsStatus) {
    ASSERT_TRUE(startRegistry());
    QString text;
    EXPECT_TRUE(backoffice.blnTempovantCloudBackofficeAPI(Request::Ping, text));
    EXPECT_EQ(text, "Ping OK");
    // Credentials are read at each call, so this change makes the next ping fail, with ", 401"
    // added to the text.
    link.CloudBackofficePassword = u"wrong"_s;
    text = u"Test"_s;
    EXPECT_FALSE(backoffice.blnTempovantCloudBackofficeAPI(Request::Ping, text));
    EXPECT_EQ(text, "Test, 401");
}

TEST_F(BackofficeAssets, APostedAssetIsSentEscaped) {
    ASSERT_TRUE(startRegistry());
    kl::cloud::CloudAssetRecord asset;
    asset.SerialNumber = u"SN9"_s;
    asset.Model = uR"(VF"7)"_s;
    asset.MAC = u"00:11"_s;
    EXPECT_TRUE(backoffice.blnBackofficePostAsset(asset));
    // The quote in Model arrives intact, and the unset firmware version is sent as "".
    const QJsonArray posted = sim.state()["postedAssets"].toArray();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].toObject(), (QJsonObject{{"SerialNumber", "SN9"},
                                                 {"Model", R"(VF"7)"},
                                                 {"FirmwareVersion", ""},
                                                 {"MAC", "00:11"}}));
}

TEST_F(BackofficeAssets, ModelsRewriteModelsTxtOnlyWhenThereAreSome) {
    ASSERT_TRUE(startRegistry(R"({"models": [{"Name": "VF7", "Description": "Face, reader"},
                                             {"Name": "R7", "Description": "Card"}]})"));
    QString text;
    EXPECT_TRUE(backoffice.blnTempovantCloudBackofficeAPI(Request::GetModels, text));
    // The description is read whole, its comma left out of the file's one field.
    EXPECT_EQ(folder.readFile(u"data/models.txt"_s), "VF7,Face reader\r\r\nR7,Card\r\r\n");
    EXPECT_EQ(family.data.modelList.size(), 2u);
}

TEST_F(BackofficeAssets, AnEmptyModelListKeepsTheModels) {
    ASSERT_TRUE(startRegistry(R"({"models": []})"));
    // An empty model list leaves this entry and writes no models.txt.
    family.data.modelList = {{u"Old"_s, u"Kept"_s}};
    QString text;
    EXPECT_TRUE(backoffice.blnTempovantCloudBackofficeAPI(Request::GetModels, text));
    EXPECT_EQ(family.data.modelList.size(), 1u);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"data/models.txt"_s)));
}

} // namespace
