/*
 * Changes a clock's site and clock numbers. After the warning, saveEdits stores the window's edits
 * and gives the clock's table index. The two numbers are then padded into the eight-digit
 * NewSiteClock and sent with the ChangeSiteClock command. A copy of the record taken before the
 * save lets a refused change put the old numbers back into the table and KVDClock.ini. The box
 * that follows differs by whether the clock answered at all. The whole change holds the run gate.
 */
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
// Each number is sent as four digits, so 9999 is the largest that fits.
constexpr qint32 HighestNumber = 9999;

std::optional<QString> fourDigits(const QString& number) {
    bool valid = false;
    const qint32 value = number.trimmed().toInt(&valid);
    // Surrounding spaces are ignored; text that is not a whole number is rejected, and so is a
    // negative one. For example " 12 " gives "0012", while 10000 is refused.
    if (!valid || value < 0 || value > HighestNumber)
        return std::nullopt;
    return u"%1"_s.arg(value, 4, 10, QChar(u'0'));
}

// The clock table and KVDClock.ini take the numbers the clock had again: a clock that refused
// the new ones answers to those, and one that did not answer most likely never heard them.
// The box then says so; only a clock that answered can be said to have kept its number.
void putBackNumbers(state::AppContext& app, qint16 clockIndex, const model::ClockRecord& before,
                    bool answered) {
    model::ClockRecord& clock = app.ClockTable[size_t(clockIndex)];
    // Taken before the record is overwritten, so it holds the numbers the save stored as typed,
    // for example "12.3", not the padded form.
    const QString sent = clock.SiteNumber + u'.' + clock.ClockNumber;
    clock.SiteNumber = before.SiteNumber;
    clock.ClockNumber = before.ClockNumber;
    const QString number = before.SiteNumber + u'.' + before.ClockNumber;
    const bool stored = settings::subWriteIniAndReadBackIn(app);
    if (answered) {
        showConfigurationOutcome(
            false,
            stored ? u"The Time Clock kept its number %1, and the settings hold it again."_s.arg(
                         number)
                   : u"The Time Clock kept its number %1, but KVDClock.ini could not be "
                     u"set back to it: the audit log tells why."_s.arg(number));
        return;
    }
    const QString settingsNow =
        stored ? u"The settings hold its number %1 again; if it does not answer to that, give it "
                 u"%2 in its profile and save."_s.arg(number, sent)
               : u"KVDClock.ini could not be set back to its number %1: the audit log tells why."_s
                     .arg(number);
    platform::dialogs().messageBox(
        u"The Time Clock did not answer: whether it took the number %1 is not known.\r\n\r\n"_s.arg(
            sent) +
            settingsNow,
        Box::OkOnly | Box::Information, Title);
}

} // namespace

std::optional<QString> strNewSiteClock(const QString& site, const QString& clock) {
    const std::optional<QString> siteDigits = fourDigits(site);
    const std::optional<QString> clockDigits = fourDigits(clock);
    if (!siteDigits || !clockDigits)
        return std::nullopt;
    // Site first, then clock: 12 and 3 give "00120003".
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
    // Copied before saveEdits, which may change the record at that index. When findClock finds no
    // record, there is nothing to put back later.
    if (const model::ClockRecord* saved = model::findClock(app.ClockTable, clockIndexBefore))
        before = *saved;
    // Gives the clock's table index after saving, or nothing, which ends the change before
    // anything is sent.
    const std::optional<qint16> clockIndex = saveEdits();
    if (!clockIndex)
        return SiteClockChange::NotSent;
    const model::ClockRecord& clock = app.ClockTable[size_t(*clockIndex)];
    const std::optional<QString> newSiteClock =
        strNewSiteClock(clock.SiteNumber, clock.ClockNumber);
    // Numbers outside 0..9999 never reach the clock; the plain failure box is shown and the saved
    // edits stay as they are.
    if (!newSiteClock) {
        showConfigurationOutcome(false);
        return SiteClockChange::NotSent;
    }
    app.run.NewSiteClock = *newSiteClock;
    // The old numbers go with the command in the same eight-digit form. The field is left empty
    // when there was no earlier record or its numbers would not format.
    app.run.SiteClockBeforeChange =
        before ? strNewSiteClock(before->SiteNumber, before->ClockNumber).value_or(QString())
               : QString();
    app.progressWindow().subFormStartProgress(u"Changing Configuration"_s, {}, {}, false, false,
                                              u"SMALL"_s);
    app.progressWindow().subFormProgressUpdate(u"Changing Configuration"_s, {},
                                               u"Please wait...."_s, false, false, 0, 0);
    const model::CommandOutcome outcome =
        runClockCommand(app, runCommand, *clockIndex, model::Command::ChangeSiteClock);
    const bool changed = outcome.accepted;
    // Cleared right after the command so that the old numbers are not left for a later command.
    app.run.SiteClockBeforeChange.clear();
    if (changed)
        showConfigurationOutcome(true);
    else if (before)
        putBackNumbers(app, *clockIndex, *before, outcome.answered);
    else
        showConfigurationOutcome(false);
    // The progress window stays open under the outcome box and closes only after it.
    app.progressWindow().subFormCloseProgress();
    // Refused covers both a clock that said no and one that did not answer.
    return changed ? SiteClockChange::Changed : SiteClockChange::Refused;
}

} // namespace kl::clock_service
