#include "comms/dashboard_lists.h"

#include "app/clock_caption.h"
#include "base/value_helpers.h"
#include "cloud/cloud_commands.h"
#include "settings/command_names.h"
#include "settings/ini_access.h"
#include "settings/scrambler.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;

const QString CloudApiV2Mode = u"Tempovant Cloud APIv2"_s;
const QString NotUsedMode = u"-NOT USED-"_s;

} // namespace

bool buildCommandList(app::AppContext& app, QList<CommandListEntry>& entries, QString& failure) {
    entries.clear();
    const QString profile =
        settings::strDecryptXOR(app.reporter, app.keys.ScramblerKey, app.settings.Commands);
    if (profile.isEmpty())
        return true;
    const QStringList profileEntries = profile.split(u'~');
    const bool apiV2 =
        app.ExtDbSettings.ConnectionType.compare(CloudApiV2Mode, Qt::CaseInsensitive) == 0;
    for (qsizetype position = 0; position < profileEntries.size(); ++position) {
        if (position >= settings::CommandEnabledCount) {
            failure = u"Subscript out of range: the command profile has more than %1 entries"_s.arg(
                settings::CommandEnabledCount);
            return false;
        }
        const QStringList fields = profileEntries[position].split(u',');
        if (fields.size() < 2) {
            failure =
                u"Subscript out of range: command profile entry %1 has no \",\""_s.arg(position);
            return false;
        }
        if (fields[1].compare(u"T"_s, Qt::CaseInsensitive) != 0) {
            app.settings.CommandEnabled[size_t(position)] = false;
            continue;
        }
        const auto command = CommandCode(position);
        if (cloud::blnIsCloudModeCommand(command) || cloud::blnIsDesktopModeCommand(command)) {
            bool numeric = false;
            const qint32 apiMode = app::lngStrToLong(app.ExtDbSettings.APIMode, numeric);
            if (!numeric) {
                failure = u"Type mismatch: APIMode \"%1\" is not a number"_s.arg(
                    app.ExtDbSettings.APIMode);
                return false;
            }
            const qint32 wantedMode = cloud::blnIsCloudModeCommand(command) ? 1 : 0;
            if (apiMode != wantedMode || !apiV2)
                continue;
        }
        entries.append(
            {settings::strGetCommmandName(CommandCode(position)), CommandCode(position)});
        app.settings.CommandEnabled[size_t(position)] = true;
    }
    return true;
}

bool buildClockList(app::AppContext& app, QList<ClockListEntry>& clocks,
                    QStringList& clockIndexList, QString& failure) {
    clocks.clear();
    clockIndexList = QStringList{QString()};
    QString order =
        settings::strGetIniFileDetail(app, u"frmTimeClockSettings"_s, u"DisplayOrder"_s);
    for (qsizetype index = 0; index < qsizetype(app.ClockTable.size()); ++index) {
        const settings::ClockRecord& clock = app.ClockTable[size_t(index)];
        QString caption;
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

RepeatFrames repeatFramesOf(const app::AppContext& app) {
    const settings::SettingsRecord& s = app.settings;
    return {!s.RepeatContinuousCommands.isEmpty(), !s.RepeatOptions.isEmpty(),
            !s.RepeatEvents.isEmpty() || s.MaintenanceOnExit};
}

QString extDbStatusCaption(const app::AppContext& app) {
    const QString& mode = app.ExtDbSettings.ConnectionType;
    if (mode.isEmpty() || mode.compare(NotUsedMode, Qt::CaseInsensitive) == 0)
        return QString();
    QString caption = u"External DataBase ("_s + mode + u") Status"_s;
    if (!app.ExtDbSettings.Enabled)
        caption += u" *** DISABLED ***"_s;
    return caption;
}

} // namespace kl::comms
