/*
 * Turns the loaded settings and clock table into what the dashboard's lists and frames show.
 * buildCommandList walks the unscrambled command profile in order, asks cloud::offerOf whether the
 * command at each position is offered, and writes Settings.CommandEnabled as it goes, so a failure
 * part way leaves the earlier flags already set. buildClockList builds a caption for every clock
 * from the display order in the settings file and keeps only the enabled ones. The other two
 * functions only read the context.
 */
#include "comms/dashboard_lists.h"

#include "app/clock_caption.h"
#include "base/value_helpers.h"
#include "cloud/command_offer.h"
#include "settings/command_names.h"
#include "settings/command_profile.h"
#include "settings/ini_access.h"
#include "settings/scrambler.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;

const QString NotUsedMode = u"-NOT USED-"_s;

} // namespace

bool buildCommandList(state::AppContext& app, QList<CommandListEntry>& entries, QString& failure) {
    namespace Profile = settings::CommandProfile;
    entries.clear();
    const QList<Profile::Entry> profile = Profile::parse(
        settings::strDecryptXOR(app.reporter, app.keys.ScramblerKey, app.settings.Commands));
    bool modeNumeric = false;
    // apiMode stays empty when APIMode is not a number; offerOf alone decides whether that
    // matters, by answering ModeUnreadable.
    const qint32 mode = base::lngStrToLong(app.ExtDbSettings.APIMode, modeNumeric);
    const std::optional<qint32> apiMode = modeNumeric ? std::optional(mode) : std::nullopt;
    for (qsizetype position = 0; position < profile.size(); ++position) {
        // Checked before any index is used, so CommandEnabled is never written past its end.
        if (position >= model::CommandEnabledCount) {
            failure = u"Subscript out of range: the command profile has more than %1 entries"_s.arg(
                model::CommandEnabledCount);
            return false;
        }
        if (!profile[position].wellFormed) {
            failure =
                u"Subscript out of range: command profile entry %1 has no \",\""_s.arg(position);
            return false;
        }
        // A command's code is its position in the profile.
        const model::CommandCode code = model::CommandCode(position);
        switch (cloud::offerOf(code, profile[position].offered, app.ExtDbSettings.ConnectionType,
                               apiMode)) {
        case cloud::Offer::NotOffered:
            app.settings.CommandEnabled[size_t(position)] = false;
            break;
        // Leaves CommandEnabled as it was.
        case cloud::Offer::HiddenByMode:
            break;
        case cloud::Offer::ModeUnreadable:
            failure =
                u"Type mismatch: APIMode \"%1\" is not a number"_s.arg(app.ExtDbSettings.APIMode);
            return false;
        case cloud::Offer::Offered:
            entries.append({settings::strGetCommmandName(code), code});
            app.settings.CommandEnabled[size_t(position)] = true;
            break;
        }
    }
    return true;
}

bool buildClockList(state::AppContext& app, QList<ClockListEntry>& clocks,
                    QStringList& clockIndexList, QString& failure) {
    clocks.clear();
    // Entry 0 is empty text for "All clocks". With clocks 1 and 2 enabled and clock 0 not, the
    // lists become two entries with indexes 1 and 2, and {"", "1", "2"}.
    clockIndexList = QStringList{QString()};
    QString order =
        settings::strGetIniFileDetail(app, u"frmTimeClockSettings"_s, u"DisplayOrder"_s);
    for (qsizetype index = 0; index < qsizetype(app.ClockTable.size()); ++index) {
        const model::ClockRecord& clock = app.ClockTable[size_t(index)];
        QString caption;
        // The caption is built before the enabled check, so a bad display order fails even on a
        // disabled clock.
        if (!app::subBuildClockCaption(clock, caption, order)) {
            failure =
                u"Type mismatch: the clock display order \"%1\" is not all digits"_s.arg(order);
            return false;
        }
        if (!clock.Enabled)
            continue;
        clocks.append({caption, qint16(index)});
        clockIndexList.append(QString::number(index));
    }
    return true;
}

RepeatFrames repeatFramesOf(const state::AppContext& app) {
    const model::SettingsRecord& s = app.settings;
    return {!s.RepeatContinuousCommands.isEmpty(), !s.RepeatOptions.isEmpty(),
            !s.RepeatEvents.isEmpty() || s.MaintenanceOnExit};
}

QString extDbStatusCaption(const state::AppContext& app) {
    const QString& mode = app.ExtDbSettings.ConnectionType;
    // The compare ignores case, so "-not used-" hides the frame too.
    if (mode.isEmpty() || mode.compare(NotUsedMode, Qt::CaseInsensitive) == 0)
        return QString();
    QString caption = u"External DataBase ("_s + mode + u") Status"_s;
    // Mode "X" while disabled gives "External DataBase (X) Status *** DISABLED ***".
    if (!app.ExtDbSettings.Enabled)
        caption += u" *** DISABLED ***"_s;
    return caption;
}

} // namespace kl::comms
