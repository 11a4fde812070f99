/*
 * Table-driven tests of subValidateData, which checks an AppSettingsForm against its rules,
 * returns at most one ValidationFailure (message, control to focus, slot and tab), copies the
 * accepted values into a SettingsRecord and an ExtDbSettingsRecord, and may rewrite fields of the
 * form itself. validForm builds a form that passes every rule, and each case changes one thing and
 * names the failure it expects, or none. The ValidationServices are stubbed with a scrambler that
 * only adds a prefix and an address trial that refuses one address. Separate tests cover fixed
 * values a connection type imposes, a pagination size cut to 50, and values copied before a
 * failing rule.
 */
#include <functional>

#include <gtest/gtest.h>

#include "settings/app_settings_form.h"

namespace {

using kl::settings::AppSettingsForm;
using kl::settings::SettingsTab;
using kl::settings::ValidationFailure;

// An export slot: its folder, format and the six ADP profile texts (empty when not given).
kl::settings::ExportSlotForm exportSlot(const QString& folder, const QString& format,
                                        const QStringList& adp = {}) {
    // Builds one export slot. The ADP texts are given in order: client ID, client name, server ID,
    // contact name, phone, email.
    kl::settings::ExportSlotForm slot;
    slot.directory = folder;
    slot.format = format;
    QStringList texts = adp;
    // Pads the list with empty texts, so a caller can pass only the first few, as
    // AdpPhoneBeforeEmail does with four.
    while (texts.size() < 6)
        texts << QString();
    slot.clientId = texts[0];
    slot.clientName = texts[1];
    slot.serverId = texts[2];
    slot.contactName = texts[3];
    slot.contactPhone = texts[4];
    slot.contactEmail = texts[5];
    return slot;
}

// A form every rule passes: one export slot in use, no integration, automatic address.
AppSettingsForm validForm() {
    AppSettingsForm f;
    // A format of "-" marks a slot as unused, so only slot 0 takes part in the folder and format
    // rules.
    for (auto& slot : f.exportSlots)
        slot.format = "-";
    f.exportSlots[0] = exportSlot("/data", "TXT");
    f.connectionType = "-NOT USED-";
    f.writeBulk = "100";
    f.clockersTick = "2000";
    f.clockingsTick = "100";
    f.autoDhcp = true;
    f.remotePort = "3001";
    f.localPort = "3000";
    f.paginationSize = "50";
    // With every command off, no command-specific rule applies. Turning on command 14 brings in
    // the relay duration rule.
    f.commands.fill(false);
    return f;
}

// Holds everything one validation produced. The form is kept as well because the validator may
// rewrite it, for example cutting pagination to 50 or setting the fixed batch values.
struct Outcome {
    std::optional<ValidationFailure> failure;
    AppSettingsForm form;
    kl::model::SettingsRecord settings;
    kl::model::ExtDbSettingsRecord extDb;
};

// An address the local trial refuses.
const QString UnusableAddress = "10.9.9.9";

// Takes the form by value, so the caller's form is untouched and the copy shows what the validator
// changed.
Outcome validate(AppSettingsForm form) {
    Outcome o;
    const kl::settings::ValidationServices services{
        false, [](const QString& plain) { return "scrambled:" + plain; },
        [](const QString& address) {
            return address != UnusableAddress;
        }};
    // Failure or not, the records hold whatever was copied before any rule stopped the validation.
    o.failure = kl::settings::subValidateData(form, o.settings, o.extDb, services);
    o.form = form;
    return o;
}

// Builds a form for a cloud connection whose consumer key and endpoint URL are repeated letters of
// the given lengths. The cases below show that the APIv2 key must be exactly 36 characters (35 and
// 37 fail), that an APIv1 key of 29 fails where 30 passes, and that a URL of 9 fails where 10
// passes.
AppSettingsForm cloud(const char* type, int keyLength, int urlLength) {
    AppSettingsForm f = validForm();
    f.connectionType = type;
    f.extDbEnabled = true;
    f.consumerKey = QString(keyLength, 'k');
    f.apiEndpointUrl = QString(urlLength, 'u');
    return f;
}

// The DSN and password are filled in, so only the bulk size and the clockers tick can make this
// form fail.
AppSettingsForm peopleSoft(const char* bulk, const char* clockersTick) {
    AppSettingsForm f = validForm();
    f.connectionType = "PeopleSoft";
    f.extDbEnabled = true;
    f.writeBulk = bulk;
    f.clockersTick = clockersTick;
    f.odbcDsn = "dsn";
    f.odbcPassword = "12345";
    return f;
}

// focusSlot is -1 when the failure belongs to no export slot. tab is empty for a form that passes.
struct RuleCase {
    const char* name;
    std::function<AppSettingsForm()> form;
    const char* message; // "" when the form passes
    const char* focus;
    int focusSlot;
    std::optional<SettingsTab> tab;
};

// GoogleTest finds this overload by argument-dependent lookup in this namespace and prints a case
// by its name instead of its raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class ValidationRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValidationRules, ReportTheRuleThatFailed) {
    const RuleCase& c = GetParam();
    const Outcome o = validate(c.form());
    if (QString(c.message).isEmpty()) {
        // The streamed message is only evaluated when the expectation fails, which is exactly when
        // failure holds a value, so the dereference is reached only then.
        EXPECT_FALSE(o.failure) << o.failure->message.toStdString();
        return;
    }
    // An ASSERT is used so that the dereferences below never run on an empty optional.
    ASSERT_TRUE(o.failure);
    EXPECT_EQ(o.failure->message, c.message);
    EXPECT_EQ(o.failure->focusControl, c.focus);
    EXPECT_EQ(o.failure->focusSlot, c.focusSlot);
    EXPECT_EQ(o.failure->tab, c.tab);
}

AppSettingsForm with(std::function<void(AppSettingsForm&)> change) {
    AppSettingsForm f = validForm();
    change(f);
    return f;
}

constexpr auto Files = SettingsTab::Files;
constexpr auto Network = SettingsTab::Network;
constexpr auto ExtDb = SettingsTab::ExtDb;

// The name generator makes each case's name part of the test name. Folder and format are compared
// without regard to case, so /DATA with txt clashes with /data with TXT. The same folder with
// another format is allowed. In the PeopleSoft case both the bulk value 0 and the tick 50 are out
// of range, yet the clockers tick message is the one reported. A bulk value of 40000 is refused
// even though it lies in a tick's range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidationRules,
    ::testing::Values(
        RuleCase{"ValidForm", validForm, "", "", -1, {}},
        RuleCase{"PrimaryDirectoryEmpty",
                 [] { return with([](auto& f) { f.exportSlots[0].directory = "  "; }); },
                 "Primary Import/Export directory path must be set", "", -1, Files},
        RuleCase{"SlotInUseWithoutFolder",
                 [] { return with([](auto& f) { f.exportSlots[2].format = "TXT"; }); },
                 "Import/Export directory path must be set", "cmbFileType", 2, Files},
        RuleCase{
            "SameFolderAndFormatAnyCase",
            [] { return with([](auto& f) { f.exportSlots[3] = exportSlot("/DATA", "txt"); }); },
            "Two Import/Export directory paths and file formats can not be the same", "cmbFileType",
            3, Files},
        RuleCase{
            "SameFolderOtherFormat",
            [] { return with([](auto& f) { f.exportSlots[3] = exportSlot("/data", "CSV"); }); },
            "",
            "",
            -1,
            {}},
        RuleCase{
            "AdpPhoneBeforeEmail",
            [] {
                return with([](auto& f) {
                    // The client ID carries spaces, and phone and email are left empty. The phone
                    // is reported first, against slot 1.
                    f.exportSlots[1] = exportSlot("/adp", "ADP", {" C9 ", "Name", "S1", "Contact"});
                });
            },
            "Contact phone must be set", "txtContactPhone", 1, Files},
        RuleCase{"ApiV2Key35", [] { return cloud("Tempovant Cloud APIv2", 35, 10); },
                 "Valid Consumer Key is required", "txtConsumerKey", -1, ExtDb},
        RuleCase{"ApiV2Key37", [] { return cloud("Tempovant Cloud APIv2", 37, 10); },
                 "Valid Consumer Key is required", "txtConsumerKey", -1, ExtDb},
        RuleCase{
            "ApiV2Key36", [] { return cloud("Tempovant Cloud APIv2", 36, 10); }, "", "", -1, {}},
        RuleCase{"ApiV1Key29", [] { return cloud("Tempovant Cloud APIv1(Pull)", 29, 10); },
                 "Consumer Key is required", "txtConsumerKey", -1, ExtDb},
        RuleCase{"ApiV1Key30",
                 [] { return cloud("Tempovant Cloud APIv1(Pull)", 30, 10); },
                 "",
                 "",
                 -1,
                 {}},
        RuleCase{"EndpointOfNine", [] { return cloud("Tempovant Cloud APIv2", 36, 9); },
                 "API End Point URL is required", "txtAPIEndpointURL", -1, ExtDb},
        RuleCase{"PeopleSoftLaterRuleWins", [] { return peopleSoft("0", "50"); },
                 "Get Clockers Tick setting must be between 100 - 5000\r\n(2000 recommended)",
                 "txtClockersTick", -1, ExtDb},
        RuleCase{"PeopleSoftBoundsPass", [] { return peopleSoft("1", "5000"); }, "", "", -1, {}},
        RuleCase{"TickTooLargeForItsField", [] { return peopleSoft("40000", "2000"); },
                 "Bulk write setting must be between 1 - 32767", "txtWriteBulkSetting", -1, ExtDb},
        RuleCase{"NoNumberWhileNotTicked",
                 [] {
                     return with([](auto& f) {
                         // extDbEnabled stays false, yet a clockings tick that is not a number is
                         // still refused for this connection type.
                         f.connectionType = "PeopleSoft";
                         f.clockingsTick = "x";
                     });
                 },
                 "Clockings Tick setting must be set", "txtClockingsTick", -1, ExtDb},
        RuleCase{"LocalAddressOfThreeParts",
                 [] {
                     return with([](auto& f) {
                         f.autoDhcp = false;
                         // Only three parts are given, so the address is refused before the
                         // address trial is reached. The message carries no suggestion.
                         f.localIp = "192.168.1";
                     });
                 },
                 "Local IP address is not valid", "txtLocalIP", -1, Network},
        RuleCase{"LocalAddressNotOnThisMachine",
                 [] {
                     return with([](auto& f) {
                         f.autoDhcp = false;
                         // The address has four parts, but the stubbed trial refuses it, and this
                         // failure adds the suggestion to use the automatic address.
                         f.localIp = UnusableAddress;
                     });
                 },
                 "Local IP address is not valid\r\nSuggest you enable (Obtain Local IP Address "
                 "Automatically)!",
                 "txtLocalIP", -1, Network},
        RuleCase{"RemotePortNoNumber", [] { return with([](auto& f) { f.remotePort = ""; }); },
                 "Remote IP Port is not valid", "txtRemoteIpPort", -1, Network},
        RuleCase{
            "RelayWithoutDuration", [] { return with([](auto& f) { f.commands[14] = true; }); },
            "Duration in seconds is required!", "txtRelayDuration", -1, SettingsTab::Commands}),
    [](const auto& info) { return std::string(info.param.name); });

// For this connection type the typed values (bulk 7, ticks 300 and 200) are replaced by a bulk of
// 100 and ticks of 1000, both in the form and in the stored record.
TEST(Validation, TempovantV2StoresItsFixedBatchAndTimings) {
    AppSettingsForm f = peopleSoft("7", "300");
    f.connectionType = "TempovantV2";
    f.clockingsTick = "200";
    const Outcome o = validate(f);
    ASSERT_FALSE(o.failure) << o.failure->message.toStdString();
    EXPECT_EQ(o.form.writeBulk, "100");
    EXPECT_EQ(o.form.clockersTick, "1000");
    EXPECT_EQ(o.form.clockingsTick, "1000");
    EXPECT_EQ(o.extDb.MaxBulkWriteSize, 100);
    EXPECT_EQ(o.extDb.GetClockersTickSize, 1000);
    EXPECT_EQ(o.extDb.GetClockingsTickSize, 1000);
}

TEST(Validation, PaginationAboveFiftyShowsFiftyAndPassesTheNextTime) {
    AppSettingsForm f = validForm();
    f.paginationSize = "60";
    Outcome o = validate(f);
    ASSERT_TRUE(o.failure);
    EXPECT_EQ(o.failure->message, "Max pagination size is 50");
    EXPECT_EQ(o.form.paginationSize, "50");
    // The failing rule comes after PaginationSize has been copied, so the typed 60 is already
    // stored, while the form shows 50.
    EXPECT_EQ(o.settings.PaginationSize, "60");
    // Validating the rewritten form again passes and stores the 50.
    o = validate(o.form);
    EXPECT_FALSE(o.failure);
    EXPECT_EQ(o.settings.PaginationSize, "50");
}

TEST(Validation, StoresTheCopiedValues) {
    AppSettingsForm f = validForm();
    f.relayDuration = "5";
    f.exportSlots[1] = exportSlot("/adp", "ADP", {" C9 ", " Name ", "S1", "Contact", "1", "a@b"});
    f.localIp = "192.168.1.9";
    f.commands[3] = true;
    const Outcome o = validate(f);
    ASSERT_FALSE(o.failure) << o.failure->message.toStdString();
    // The relay duration is padded to two digits, so 5 is stored as 05.
    EXPECT_EQ(o.settings.RemoteRelayPeriodInMin, "05");
    // autoDhcp is on in validForm, so the typed address is replaced by 0.0.0.0.
    EXPECT_EQ(o.settings.LocalIP, "0.0.0.0");
    // The client ID and client name are stored trimmed, and the trimmed name is also written back
    // into the form.
    EXPECT_EQ(o.settings.ClientID[1], "C9");
    EXPECT_EQ(o.form.exportSlots[1].clientName, "Name");
    EXPECT_EQ(o.settings.TransFileFormat[1], "ADP");
    // The profile is stored as index,T or index,F pairs joined by a tilde, and the whole text is
    // passed through the scrambler, so command 3 shows as 3,T.
    EXPECT_TRUE(o.settings.Commands.startsWith("scrambled:0,F~1,F~2,F~3,T~4,F"));
}

// The command profile is copied before the network rules, so it is there even when they fail.
TEST(Validation, AFailedNetworkRuleKeepsTheProfileCopied) {
    AppSettingsForm f = validForm();
    f.commands[0] = true;
    f.localPort = "x";
    const Outcome o = validate(f);
    ASSERT_TRUE(o.failure);
    EXPECT_EQ(o.failure->message, "Local IP Port is not valid");
    EXPECT_TRUE(o.settings.Commands.startsWith("scrambled:0,T~1,F"));
}

} // namespace
