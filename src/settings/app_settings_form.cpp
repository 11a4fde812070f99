/*
 * Validates the settings dialog's form and copies it into SettingsRecord and ExtDbSettingsRecord.
 * subValidateData runs the steps in order and returns the first ValidationFailure, which carries a
 * message, the control to focus, a slot and a tab. Steps before a failure have already written
 * their fields; later steps have not run. Several steps also change the form itself, trimming
 * boxes or replacing their text, so the dialog shows what was stored. helpTopicOf maps a tab to
 * its help topic, and consumerKeyRefusal is also callable on its own.
 */
#include "settings/app_settings_form.h"

#include <limits>

#include "base/value_helpers.h"

namespace kl::settings {

using namespace Qt::StringLiterals;

namespace {

using Failure = std::optional<ValidationFailure>;

// This format text marks an export slot as not in use; it is compared ignoring case.
const QString NotUsedFormat = u"-"_s;

// Formats, folders and connection types are all compared ignoring case.
bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

ValidationFailure onTab(SettingsTab tab, const QString& message, const QString& focus,
                        int slot = -1) {
    // Failures built here carry true and -1 in the last two fields; adpProfiles sets false and the
    // slot instead.
    return {message, focus, slot, tab, true, -1};
}

// Trims a box in place and returns its text.
QString trimmed(QString& box) {
    // The form's box is trimmed in place, so the dialog shows the text that was stored.
    box = box.trimmed();
    return box;
}

Failure primaryDirectory(const AppSettingsForm& form) {
    // A folder of blanks only counts as unset; the box itself is not trimmed here.
    if (!form.exportSlots[0].directory.trimmed().isEmpty())
        return {};
    return onTab(SettingsTab::Files, u"Primary Import/Export directory path must be set"_s, {});
}

// Every slot is copied; the last slot in use without a folder is the one reported.
Failure exportSlots(AppSettingsForm& form, model::SettingsRecord& s) {
    // Every slot is copied before anything is reported; each failing slot overwrites the last, so
    // with slots 1 and 3 both in use without a folder, slot 3 is reported. The folder is stored
    // untrimmed while its emptiness is judged trimmed.
    Failure failure;
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        ExportSlotForm& f = form.exportSlots[size_t(slot)];
        const auto n = size_t(slot);
        s.ClockImportExportDir[n] = f.directory;
        s.TransFileFormat[n] = f.format;
        s.ClientID[n] = trimmed(f.clientId);
        s.ClientName[n] = trimmed(f.clientName);
        s.ServerID[n] = trimmed(f.serverId);
        s.ContactName[n] = trimmed(f.contactName);
        s.ContactEmail[n] = trimmed(f.contactEmail);
        s.ContactPhone[n] = trimmed(f.contactPhone);
        s.ADPTestMode[n] = f.adpTestMode;
        s.NotesEnabled[n] = f.notesEnabled;
        if (!same(f.format, NotUsedFormat) && f.directory.trimmed().isEmpty())
            failure = onTab(SettingsTab::Files, u"Import/Export directory path must be set"_s,
                            u"cmbFileType"_s, slot);
    }
    return failure;
}

// Every ordered pair is checked and the last match wins. For example, if slots 0 and 2 share a
// folder and format, j=0 and then j=2 both match, so slot 2 is focused.
Failure duplicateSlots(const AppSettingsForm& form) {
    Failure failure;
    for (int j = 0; j < model::ExportSlotCount; ++j) {
        for (int i = 0; i < model::ExportSlotCount; ++i) {
            const ExportSlotForm& a = form.exportSlots[size_t(i)];
            const ExportSlotForm& b = form.exportSlots[size_t(j)];
            // Only a is tested for being in use: a matching b has the same format and a non-empty
            // folder, so it is in use as well.
            if (i == j || a.directory.isEmpty() || same(a.format, NotUsedFormat))
                continue;
            if (same(a.directory, b.directory) && same(a.format, b.format))
                failure = onTab(SettingsTab::Files,
                                u"Two Import/Export directory paths and file formats can not be "
                                u"the same"_s,
                                u"cmbFileType"_s, j);
        }
    }
    return failure;
}

// This reads the record, not the form, so it sees the values exportSlots already trimmed.
Failure adpProfiles(const model::SettingsRecord& s) {
    struct Rule {
        // A pointer to an array member lets one table cover all six fields.
        const std::array<QString, model::ExportSlotCount> model::SettingsRecord::*field;
        const char16_t* control;
        const char16_t* message;
    };
    static const Rule rules[] = {
        {&model::SettingsRecord::ClientID, u"txtClientID", u"Client ID must be set"},
        {&model::SettingsRecord::ClientName, u"txtClientName", u"Client name must be set"},
        {&model::SettingsRecord::ServerID, u"txtServerID", u"Server ID must be set"},
        {&model::SettingsRecord::ContactName, u"txtContactName", u"Contact name must be set"},
        {&model::SettingsRecord::ContactPhone, u"txtContactPhone", u"Contact phone must be set"},
        {&model::SettingsRecord::ContactEmail, u"txtContactEmail", u"Contact email must be set"},
    };
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        // Slots are taken in order, and within a slot the fields in table order; the first empty
        // field is returned.
        if (!same(s.TransFileFormat[size_t(slot)], u"ADP"_s))
            continue;
        for (const Rule& rule : rules) {
            if (!(s.*rule.field)[size_t(slot)].isEmpty())
                continue;
            // The slot appears both as the third and as the last field here, with false instead of
            // true.
            return ValidationFailure{QString::fromUtf16(rule.message),
                                     QString::fromUtf16(rule.control),
                                     slot,
                                     SettingsTab::Files,
                                     false,
                                     slot};
        }
    }
    return {};
}

Failure backoffice(AppSettingsForm& form, model::ExtDbSettingsRecord& e) {
    // The fields are copied even when the back office is disabled; they are checked only while it
    // is enabled.
    e.CloudBackofficeAPIEndpointURL = trimmed(form.backofficeUrl);
    e.CloudBackofficeUsername = trimmed(form.backofficeUser);
    e.CloudBackofficePassword = trimmed(form.backofficePassword);
    e.CloudBackofficeEnabled = form.backofficeEnabled;
    if (!e.CloudBackofficeEnabled)
        return {};
    // The boxes were trimmed in place above, so the length is that of the stored text; 8
    // characters pass.
    const auto tooShort = [](const QString& text) {
        return text.size() < 8;
    };
    const auto fail = [](const char16_t* message, const char16_t* control) {
        // A default tab is given, so only the control is named.
        return ValidationFailure{
            QString::fromUtf16(message), QString::fromUtf16(control), -1, {}, true, -1};
    };
    if (tooShort(form.backofficeUrl))
        return fail(u"Cloud backoffice API end point URL must be greater than 8 characters long",
                    u"txtCloudBackofficeAPIEndpointURL");
    if (tooShort(form.backofficeUser))
        return fail(u"Username must be greater than 8 characters long",
                    u"txtCloudBackofficeUsername");
    if (tooShort(form.backofficePassword))
        return fail(u"Password must be greater than 8 characters long",
                    u"txtCloudBackofficePassword");
    return {};
}

Failure cloudRules(AppSettingsForm& form, model::ExtDbSettingsRecord& e) {
    if (!form.extDbEnabled)
        return {};
    // On a refusal, the consumer key and URL fields keep their earlier values.
    if (const std::optional<QString> refusal =
            consumerKeyRefusal(form.connectionType, form.consumerKey))
        return onTab(SettingsTab::ExtDb, *refusal, u"txtConsumerKey"_s);
    e.ConsumerKey = form.consumerKey.trimmed();
    // The length is taken before trimming; the stored URL is trimmed.
    if (form.apiEndpointUrl.size() < 10)
        return onTab(SettingsTab::ExtDb, u"API End Point URL is required"_s,
                     u"txtAPIEndpointURL"_s);
    e.APIEndPointURL = form.apiEndpointUrl.trimmed();
    return {};
}

// One numeric database box: a text that is no number or lies outside 16 bits is refused
// whether the integration is ticked or not (it cannot be stored), and the range applies only
// while it is ticked.
struct NumberRule {
    const char16_t* control;
    const char16_t* notSet;
    const char16_t* outOfRange;
    const char16_t* beyond16Bits;
    qint32 minimum;
    qint32 maximum;
};

// field is generic so one routine can write any of the numeric record fields. It is written only
// when every check passes, and the checks run in order: number, 16 bits, range.
Failure numberRule(const QString& box, const NumberRule& rule, bool ticked, auto& field) {
    const auto fail = [&](const char16_t* message) {
        return onTab(SettingsTab::ExtDb, QString::fromUtf16(message),
                     QString::fromUtf16(rule.control));
    };
    if (!base::blnIsNumericText(box))
        return fail(rule.notSet);
    const std::optional<qint16> value = base::wholeNumber16(box);
    if (!value)
        return fail(rule.beyond16Bits);
    // Unticked, any 16-bit number is stored, 0 or a negative number included.
    if (ticked && (*value < rule.minimum || *value > rule.maximum))
        return fail(rule.outOfRange);
    field = *value;
    return {};
}

Failure databaseRules(AppSettingsForm& form, model::ExtDbSettingsRecord& e) {
    // For this box the maximum equals the 16-bit limit, so the range check enforces the minimum of
    // 1.
    static const NumberRule bulk{u"txtWriteBulkSetting",
                                 u"Bulk write setting must be set",
                                 u"Bulk write setting must greater than 0",
                                 u"Bulk write setting must be between 1 - 32767",
                                 1,
                                 std::numeric_limits<qint16>::max()};
    // These range texts serve both for a value out of range and for one beyond 16 bits.
    static const char16_t ClockersRange[] =
        u"Get Clockers Tick setting must be between 100 - 5000\r\n(2000 recommended)";
    static const char16_t ClockingsRange[] =
        u"Clockings Tick setting must be between 100 - 5000\r\n(100 recommended)";
    static const NumberRule clockers{u"txtClockersTick",
                                     u"Get Clockers Tick setting must be set",
                                     ClockersRange,
                                     ClockersRange,
                                     100,
                                     5000};
    static const NumberRule clockings{u"txtClockingsTick",
                                      u"Clockings Tick setting must be set",
                                      ClockingsRange,
                                      ClockingsRange,
                                      100,
                                      5000};
    const bool ticked = form.extDbEnabled;
    // DSN and password are required only while the integration is ticked and not in debug mode.
    const bool production = ticked && !form.dbDebugMode;
    Failure failure;
    // All three boxes are checked and stored where valid, and the last failure is kept; with a bad
    // bulk value and a missing DSN, the DSN is reported.
    const auto keep = [&failure](Failure f) {
        if (f)
            failure = f;
    };
    keep(numberRule(form.writeBulk, bulk, ticked, e.MaxBulkWriteSize));
    keep(numberRule(form.clockersTick, clockers, ticked, e.GetClockersTickSize));
    keep(numberRule(form.clockingsTick, clockings, ticked, e.GetClockingsTickSize));
    if (production && form.odbcDsn.isEmpty())
        keep(onTab(SettingsTab::ExtDb, u"ODBC DSN required"_s, u"txtODBC_DNS"_s));
    // A password of exactly 5 characters passes.
    if (production && form.odbcPassword.size() < 5)
        keep(onTab(SettingsTab::ExtDb, u"Password must be greater than 5 characters long"_s,
                   u"txtODBC_PASSWORD"_s));
    // The read-profile settings are copied whatever the result.
    e.ReadProfileEnabled = form.getClockersAt;
    e.ReadProfileTime = form.getClockersTime;
    return failure;
}

Failure externalDatabase(AppSettingsForm& form, model::ExtDbSettingsRecord& e) {
    // The ODBC fields are copied unchecked for every connection type.
    e.ODBC_DSN = form.odbcDsn;
    e.ODBC_TNS = form.odbcTsn;
    e.ODBC_USER_ID = form.odbcUserId;
    e.ODBC_USER_PASSWORD = form.odbcPassword;
    e.ConnectionType = form.connectionType;
    e.ODBC_DEVELOPER_CONNECTION_STRING = form.customOdbcString;
    const QString& type = form.connectionType;
    // Cloud types check only the consumer key and URL; the numeric fields are left as they were.
    if (same(type, CloudApiV1) || same(type, CloudApiV2))
        return cloudRules(form, e);
    if (same(type, u"TempovantV2"_s) || same(type, u"TempovantV3"_s)) {
        // These interfaces work only with the worker's fixed batch size and timings.
        form.writeBulk = u"100"_s;
        form.clockersTick = u"1000"_s;
        form.clockingsTick = u"1000"_s;
        return databaseRules(form, e);
    }
    if (same(type, u"PeopleSoft"_s))
        return databaseRules(form, e);
    // Any other connection type checks nothing and leaves the numeric fields unchanged.
    return {};
}

void copyFlags(const AppSettingsForm& form, model::SettingsRecord& s,
               model::ExtDbSettingsRecord& e) {
    e.DevMode = form.dbDebugMode;
    e.Enabled = form.extDbEnabled;
    s.LockoutEnabled = form.tranFileLockout;
    s.CreateZeoLengthExportsEnabled = form.createZeroLengthExports;
    s.LockPrimaryExportToTempovant = form.lockToTempovant;
    s.BiometricsEnabled = form.biometrics;
    s.PollGetImagesEnabled = form.getImagesOnPoll;
    s.PollGetClockingsEnabled = form.getClockingsOnPoll;
    s.AutoDHCP = form.autoDhcp;
    s.CommsIntegrityCheckEbabled = form.integrityCheck;
    s.LegacySiteUnitEnabled = form.legacySiteUnit;
    s.R7LegacyJobCostingEnabled = form.r7LegacyJobCosting;
    s.FunctionKeyEnabled = form.functionKeys;
}

Failure localAddress(const AppSettingsForm& form, model::SettingsRecord& s,
                     const ValidationServices& services) {
    Failure failure;
    // s.AutoDHCP was set by copyFlags, which must therefore run before this step.
    if (s.AutoDHCP) {
        s.LocalIP = u"0.0.0.0"_s;
    } else {
        // An invalid address is still stored; the failure is returned before the update URL is
        // copied.
        if (!base::blnValidIPAddress(form.localIp))
            failure =
                onTab(SettingsTab::Network, u"Local IP address is not valid"_s, u"txtLocalIP"_s);
        s.LocalIP = form.localIp.trimmed();
    }
    if (failure)
        return failure;
    s.AppUpdateURL = form.updateUrl.trimmed();
    if (!services.localAddressUsable || services.localAddressUsable(s.LocalIP))
        return {};
    return onTab(SettingsTab::Network,
                 u"Local IP address is not valid\r\nSuggest you enable (Obtain Local IP Address "
                 u"Automatically)!"_s,
                 u"txtLocalIP"_s);
}

Failure ports(const AppSettingsForm& form, model::SettingsRecord& s) {
    s.RemoteIPPort = form.remotePort.trimmed();
    // The trimmed text is stored, but the untrimmed box is the one checked; the local port is not
    // stored when the remote port fails.
    if (!base::blnIsNumericText(form.remotePort))
        return onTab(SettingsTab::Network, u"Remote IP Port is not valid"_s, u"txtRemoteIpPort"_s);
    s.LocalIPPort = form.localPort.trimmed();
    if (!base::blnIsNumericText(form.localPort))
        return onTab(SettingsTab::Network, u"Local IP Port is not valid"_s, u"txtLocalIpPort"_s);
    return {};
}

Failure pagination(AppSettingsForm& form, model::SettingsRecord& s) {
    s.PaginationSize = form.paginationSize.trimmed();
    if (!base::blnIsNumericText(form.paginationSize))
        return onTab(SettingsTab::Network, u"Pagination Size is not valid"_s,
                     u"txtPaginationSize"_s);
    bool valid = false;
    // The valid flag is not used. Above 50, for example "80", the record keeps "80", the box
    // becomes "50" and a failure is returned.
    if (base::funcStrToDouble(form.paginationSize, valid) <= 50)
        return {};
    form.paginationSize = u"50"_s;
    return onTab(SettingsTab::Network, u"Max pagination size is 50"_s, u"txtPaginationSize"_s);
}

Failure remoteRelay(const AppSettingsForm& form, model::SettingsRecord& s) {
    // The relay channel index is stored as decimal text.
    s.RemoteRelayChannel = QString::number(form.relayChannelIndex);
    QString duration = form.relayDuration.trimmed();
    // One character gets a leading zero, "5" becoming "05"; longer texts are kept as they are.
    if (duration.size() == 1)
        duration.prepend(u'0');
    s.RemoteRelayPeriodInMin = duration;
    // An unset command 14 counts as off; the duration is required only while it is on.
    if (!duration.isEmpty() || !form.commands[14].value_or(false))
        return {};
    return onTab(SettingsTab::Commands, u"Duration in seconds is required!"_s,
                 u"txtRelayDuration"_s);
}

} // namespace

int helpTopicOf(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::Files:
        return 1185;
    case SettingsTab::Network:
        return 1281;
    case SettingsTab::Commands:
        return 444;
    case SettingsTab::ExtDb:
        return 592;
    case SettingsTab::Spare:
        return 730;
    }
    // This default is reached only for a value outside the enum.
    return 1185;
}

std::optional<QString> consumerKeyRefusal(const QString& connectionType, const QString& key) {
    // The trimmed length decides: V2 needs exactly 36 characters, so 35 is refused, and V1 needs
    // at least 30; other types are never refused.
    const qsizetype length = key.trimmed().size();
    if (same(connectionType, CloudApiV2) && length != 36)
        return u"Valid Consumer Key is required"_s;
    if (same(connectionType, CloudApiV1) && length < 30)
        return u"Consumer Key is required"_s;
    return std::nullopt;
}

std::optional<ValidationFailure> subValidateData(AppSettingsForm& form, model::SettingsRecord& s,
                                                 model::ExtDbSettingsRecord& e,
                                                 const ValidationServices& services) {
    // The keys are copied before any check, so they are kept even when validation fails.
    s.SettingConfigKey = form.configKey;
    s.SettingBioKey = form.bioKey;
    if (Failure f = primaryDirectory(form))
        return f;
    if (Failure f = exportSlots(form, s))
        return f;
    if (Failure f = duplicateSlots(form))
        return f;
    if (Failure f = adpProfiles(s))
        return f;
    // The back office is checked and copied only when factoryTester is set; otherwise its fields
    // are left untouched.
    if (services.factoryTester) {
        if (Failure f = backoffice(form, e))
            return f;
    }
    if (Failure f = externalDatabase(form, e))
        return f;
    // This must come before localAddress, which reads the AutoDHCP flag copied here.
    copyFlags(form, s, e);
    const QString profile = CommandProfile::build(form.commands, form.storedProfile);
    // Without a scramble service, the profile is stored as built.
    s.Commands = services.scramble ? services.scramble(profile) : profile;
    if (Failure f = localAddress(form, s, services))
        return f;
    if (Failure f = ports(form, s))
        return f;
    if (Failure f = pagination(form, s))
        return f;
    return remoteRelay(form, s);
}

} // namespace kl::settings
