#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QString>

#include "model/ext_db_settings.h"
#include "model/settings_record.h"
#include "settings/command_profile.h"

namespace kl::settings {

// One export slot of the application settings window as its controls hold it.
struct ExportSlotForm {
    QString directory;
    QString format;
    QString clientId;
    QString clientName;
    QString serverId;
    QString contactName;
    QString contactPhone;
    QString contactEmail;
    bool adpTestMode = false;
    bool notesEnabled = false;
};

// What the controls of the application settings window hold, read by the window before a
// save: texts as typed, ticks as booleans. Validation writes back what it changes in the
// boxes (trimmed profile boxes, the fixed database ticks, the pagination limit).
struct AppSettingsForm {
    QString configKey;
    QString bioKey;
    std::array<ExportSlotForm, model::ExportSlotCount> exportSlots;
    bool tranFileLockout = false;
    bool createZeroLengthExports = false;
    bool lockToTempovant = false;
    bool r7LegacyJobCosting = false;

    QString connectionType;
    bool extDbEnabled = false;
    bool dbDebugMode = false;
    QString odbcDsn;
    QString odbcTsn;
    QString odbcUserId;
    QString odbcPassword;
    QString customOdbcString;
    QString writeBulk;
    QString clockersTick;
    QString clockingsTick;
    QString consumerKey;
    QString apiEndpointUrl;
    std::array<bool, model::ReadProfileSlotCount> getClockersAt{};
    std::array<QString, model::ReadProfileSlotCount> getClockersTime; // "HH:NN"

    // The back-office frame, which only the factory tester's build shows and checks.
    bool backofficeEnabled = false;
    QString backofficeUrl;
    QString backofficeUser;
    QString backofficePassword;

    bool biometrics = false;
    bool getImagesOnPoll = false;
    bool getClockingsOnPoll = false;
    std::array<bool, model::FunctionKeyCount> functionKeys{};
    // Each command box: ticked or not; nullopt for a box that shows a stored entry the window
    // could not read, which the save keeps as stored.
    std::array<std::optional<bool>, CommandProfile::BoxCount> commands{};
    // The plain command profile the boxes were filled from.
    QString storedProfile;
    int relayChannelIndex = 0;
    QString relayDuration;

    bool autoDhcp = false;
    bool integrityCheck = false;
    bool legacySiteUnit = false;
    QString localIp;
    QString remotePort;
    QString localPort;
    QString paginationSize;
    QString updateUrl;
};

// The settings tabs of the window, in order.
enum class SettingsTab { Files = 0, Network = 1, Commands = 2, ExtDb = 3, Spare = 4 };

// The help topic each tab's selector sets.
int helpTopicOf(SettingsTab tab);

// A failed validation: the message for the "Save" box, the control to focus (its name, and
// its slot for a control of an export slot or -1), and the tab to bring to the front, either
// through its selector (which also sets the window's help topic) or directly.
struct ValidationFailure {
    QString message;
    QString focusControl; // empty: no control gets the focus
    int focusSlot = -1;
    std::optional<SettingsTab> tab;
    bool tabBySelector = true;
    int exportPage = -1; // the export-profile page to show, -1 to leave it
};

// What validation needs beyond the form: the factory tester's build switch, the settings
// scrambler for the command profile, and the local address trial.
struct ValidationServices {
    bool factoryTester = false;
    std::function<QString(const QString& plain)> scramble;
    std::function<bool(const QString& address)> localAddressUsable;
};

// The interface types of the cloud link.
inline const QString CloudApiV1 = QStringLiteral("Tempovant Cloud APIv1(Pull)");
inline const QString CloudApiV2 = QStringLiteral("Tempovant Cloud APIv2");

// The one rule for a consumer key, wherever it is entered: for the link's interface type
// `connectionType`, the message refusing `key` (as it is stored, blanks trimmed), or nothing
// when it passes. APIv2 keys have exactly 36 characters, APIv1 keys at least 30; other types
// take no key.
std::optional<QString> consumerKeyRefusal(const QString& connectionType, const QString& key);

// Checks the form's values in the window's fixed order, copying each into `settings` and
// `extDb` as it goes (pass copies: a failed run leaves them partly copied), and writing back
// into `form` what it changes in the boxes. Returns nothing when every rule passed, else the
// rule that failed (where a step reports its last failure, that one).
std::optional<ValidationFailure> subValidateData(AppSettingsForm& form,
                                                 model::SettingsRecord& settings,
                                                 model::ExtDbSettingsRecord& extDb,
                                                 const ValidationServices& services);

} // namespace kl::settings
