#include "clock_service/site_clock_change.h"

#include "clock_service/service_buttons.h"
#include "platform/dialogs.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
namespace Box = platform::MsgBoxStyle;

namespace {

const QString Title = u"Time Clock Configuration"_s;
constexpr qint32 HighestNumber = 9999;

std::optional<QString> fourDigits(const QString& number) {
    bool valid = false;
    const qint32 value = number.trimmed().toInt(&valid);
    if (!valid || value < 0 || value > HighestNumber)
        return std::nullopt;
    return u"%1"_s.arg(value, 4, 10, QChar(u'0'));
}

// The clock answers to the numbers it had, so the clock table and KVDClock.ini take them
// again; the words that tell the user so.
QString putBackNumbersKept(state::AppContext& app, qint16 clockIndex,
                           const model::ClockRecord& before) {
    model::ClockRecord& clock = app.ClockTable[size_t(clockIndex)];
    clock.SiteNumber = before.SiteNumber;
    clock.ClockNumber = before.ClockNumber;
    const QString number = before.SiteNumber + u'.' + before.ClockNumber;
    if (settings::subWriteIniAndReadBackIn(app))
        return u"The Time Clock kept its number %1, and the settings hold it again."_s.arg(number);
    return u"The Time Clock kept its number %1, but KVDClock.ini could not be set back to it: "
           u"the audit log tells why."_s.arg(number);
}

} // namespace

std::optional<QString> strNewSiteClock(const QString& site, const QString& clock) {
    const std::optional<QString> siteDigits = fourDigits(site);
    const std::optional<QString> clockDigits = fourDigits(clock);
    if (!siteDigits || !clockDigits)
        return std::nullopt;
    return *siteDigits + *clockDigits;
}

SiteClockChange cmdChangeSiteClock(state::AppContext& app,
                                   const settings_tools::ClockCommandRunner& runCommand,
                                   qint32 clockIndexBefore,
                                   const std::function<std::optional<qint16>()>& saveEdits) {
    // It saves the settings and then runs its commands with events turning between them: one
    // run throughout, never inside another.
    if (app.runGate.refusesStart())
        return SiteClockChange::NotSent;
    const state::RunGate::Hold hold(app.runGate);
    if (platform::dialogs().messageBox(
            u"Warning! You are about to change selected time clock configuration!\r\n\r\n"
            u"Are you sure you want to continue?"_s,
            Box::YesNo | Box::Information, Title) != platform::MsgBoxAnswer::Yes)
        return SiteClockChange::NotSent;
    std::optional<model::ClockRecord> before;
    if (const model::ClockRecord* saved = model::findClock(app.ClockTable, clockIndexBefore))
        before = *saved;
    const std::optional<qint16> clockIndex = saveEdits();
    if (!clockIndex)
        return SiteClockChange::NotSent;
    const model::ClockRecord& clock = app.ClockTable[size_t(*clockIndex)];
    const std::optional<QString> newSiteClock =
        strNewSiteClock(clock.SiteNumber, clock.ClockNumber);
    if (!newSiteClock) {
        showConfigurationOutcome(false);
        return SiteClockChange::NotSent;
    }
    app.run.NewSiteClock = *newSiteClock;
    app.run.SiteClockBeforeChange =
        before ? strNewSiteClock(before->SiteNumber, before->ClockNumber).value_or(QString())
               : QString();
    app.progressWindow().subFormStartProgress(u"Changing Configuration"_s, {}, {}, false, false,
                                              u"SMALL"_s);
    app.progressWindow().subFormProgressUpdate(u"Changing Configuration"_s, {},
                                               u"Please wait...."_s, false, false, 0, 0);
    const bool changed =
        blnRunClockCommand(app, runCommand, *clockIndex, model::Command::ChangeSiteClock);
    app.run.SiteClockBeforeChange.clear();
    if (changed)
        showConfigurationOutcome(true);
    else if (before)
        showConfigurationOutcome(false, putBackNumbersKept(app, *clockIndex, *before));
    else
        showConfigurationOutcome(false);
    app.progressWindow().subFormCloseProgress();
    return changed ? SiteClockChange::Changed : SiteClockChange::Refused;
}

} // namespace kl::clock_service
