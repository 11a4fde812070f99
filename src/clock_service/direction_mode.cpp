/*
 * Sets a clock's direction mode from the factory panel's list. applyDirectionChoice maps the list
 * value to the six direction flags. blnSendDirectionSettings copies them onto the clock table
 * entry, writes KVDClock.ini, then sends the command, and undoes the copy when either step fails.
 * Storing comes before sending, so a terminal is never sent settings the file could not hold.
 */
#include "clock_service/direction_mode.h"

#include "clock_service/service_buttons.h"
#include "clocks/clock_profile_rules.h"
#include "platform/dialogs.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
namespace Box = platform::MsgBoxStyle;

namespace {

const QString Title = u"Changed timeclock settings"_s;

// Writes the clock table with every other setting; false after a box saying so.
bool blnStoreFlags(state::AppContext& app, const QString& consequence, const QString& title) {
    if (settings::blnWriteOutIniFile(app))
        return true;
    app.reporter.subMsgCritical(u"The direction settings could not be stored: KVDClock.ini "
                                u"could not be written. "_s +
                                    consequence + u" The audit log tells why."_s,
                                title);
    return false;
}

} // namespace

QList<DirectionChoiceRow> directionChoices() {
    return {{u"-Not set-"_s, DirectionChoice::NotSet},
            {u"Disabled"_s, DirectionChoice::Disabled},
            {u"Simple (IN|OUT)"_s, DirectionChoice::Simple},
            {u"Complex (IN|BREAKS|OUT)"_s, DirectionChoice::Complex}};
}

void applyDirectionChoice(model::ClockRecord& clock, qint32 choice) {
    // Any value other than Simple or Complex, including NotSet, Disabled or an unknown number,
    // clears all six flags.
    const bool simple = choice == DirectionChoice::Simple || choice == DirectionChoice::Complex;
    const bool breaks = choice == DirectionChoice::Complex;
    // This flag is set for both Simple and Complex; only the two break keys tell them apart.
    clock.DirectionModeComplex = simple;
    clock.ClockInKey = simple;
    clock.ClockOutKey = simple;
    clock.UnpaidBreakKey = breaks;
    clock.PaidBreakKey = breaks;
    clock.TransferKey = false;
}

bool blnSendDirectionSettings(state::AppContext& app,
                              const settings_tools::ClockCommandRunner& runCommand,
                              qint16 clockIndex, const model::ClockRecord& directions,
                              const QString& title) {
    model::ClockRecord* clock = model::findClock(app.ClockTable, clockIndex);
    if (!clock) {
        app.reporter.subMsgCritical(u"This time clock is not saved yet: save it first."_s, title);
        return false;
    }
    // A full copy is taken because `clock` points into the table, and the copy is needed to
    // restore the fields if storing or sending fails.
    const model::ClockRecord previous = *clock;
    kl::clocks::copyDirectionSettings(directions, *clock);
    if (!blnStoreFlags(app, u"Nothing was sent."_s, title)) {
        // Only the table is restored here; the file was not written, so it still holds the earlier
        // fields.
        kl::clocks::copyDirectionSettings(previous, *clock);
        return false;
    }
    if (blnRunServiceCommand(app, runCommand, clockIndex, model::Command::SetDirectionMode,
                             ServiceBoxTitle::Command))
        return true;
    // The run may have let events reshape the table; the clock is looked up again.
    if (model::ClockRecord* sent = model::findClock(app.ClockTable, clockIndex)) {
        kl::clocks::copyDirectionSettings(previous, *sent);
        // The result is not checked, because a failed write has already shown its own box with
        // this consequence.
        blnStoreFlags(app, u"It holds settings the terminal did not take."_s, title);
    }
    return false;
}

bool cmdSetDirection(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                     qint16 clockIndex, qint32 choice) {
    if (!blnFactoryQuestion(u"Are you sure you want set direction mode?"_s))
        return false;
    model::ClockRecord directions;
    applyDirectionChoice(directions, choice);
    if (!blnSendDirectionSettings(app, runCommand, clockIndex, directions, Title))
        return false;
    // This box is shown only once the terminal has taken the settings.
    platform::dialogs().messageBox(u"Success!"_s, Box::OkOnly | Box::Information, Title);
    return true;
}

} // namespace kl::clock_service
