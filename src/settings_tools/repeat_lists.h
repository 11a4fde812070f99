#pragma once

#include <array>
#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "model/command_code.h"

namespace kl::model {
struct SettingsRecord;
struct ExtDbSettingsRecord;
} // namespace kl::model

namespace kl::settings_tools {

using model::CommandCode;

// The three repeat sequences, in the order of their keys: RepeatContinuousCommands,
// RepeatOptions, RepeatEvents.
enum class RepeatList { Continuous = 0, Periodic = 1, Daily = 2 };
inline constexpr int RepeatListCount = 3;

// A repeat command list as stored: the pieces of `value` split at "," that read as whole
// numbers, in stored order; an empty value and pieces that are no number give nothing.
QList<int> parseRepeatCommandList(const QString& value);
// True when every piece of `value` reads as a whole number.
bool repeatCommandListReadable(const QString& value);
// The stored form of the ticked codes: ascending, decimal, joined by "," ("" for none).
QString formatRepeatCommandList(const QSet<int>& codes);

// The rows each list offers, in ascending code order: the commands 0 to 25 the command profile
// (plain text) flags "T", the continuous list never 18 to 25, and 18 to 21 only in cloud mode
// and 22 to 24 only in desktop mode of the "Tempovant Cloud APIv2" integration.
std::array<QList<int>, RepeatListCount> offeredRepeatRows(const QString& plainProfile,
                                                          const QString& connectionType,
                                                          const QString& apiMode);

// The ticks of the three lists over their offered rows.
struct RepeatTicks {
    std::array<QList<int>, RepeatListCount> rows;
    std::array<QSet<int>, RepeatListCount> ticked;

    bool offers(RepeatList list, int code) const;
    bool isTicked(RepeatList list, int code) const;
    void set(RepeatList list, int code, bool on);
};

// The stored lists on the offered rows. A code stored in more than one list is ticked only in
// the first of periodic, daily, continuous that holds it, so the next save keeps it in one
// sequence and the scheduler never runs it twice in a round.
RepeatTicks repeatTicksFromSettings(const std::array<QList<int>, RepeatListCount>& rows,
                                    const model::SettingsRecord& settings);

// What follows the user's tick or untick of `code` in `clicked` (already applied to `ticks`):
// a ticked command is unticked in the other lists; and while a poll also downloads the
// clockings (`pollGetsClockings`), Download Clockings stays in the list of Poll Time Clock.
// True when the user must be told that Download Clockings cannot leave that list.
bool applyRepeatListRules(RepeatTicks& ticks, RepeatList clicked, int code, bool pollGetsClockings);

// The "Sorry!" box's text for the rule above.
QString downloadFollowsPollText();

// What the repeat window's controls hold, as text.
struct RepeatForm {
    QString repeatPeriod;     // txtRepeatPeriod
    QString continuousPeriod; // txtContinousPeriod
    bool repeatEnabled = false;
    bool updateEmployeeTxt = false;
    std::array<QString, 6> slotTimes; // "HH:mm"
    std::array<bool, 6> slotEnabled{};
    std::array<QString, RepeatListCount> lists; // stored forms
};

// A rule that failed: its message and the control that takes the focus.
struct RepeatFailure {
    QString message;
    QString focusControl;
};

// Checks the form and copies it into `settings` as the window's Save does: the periods rounded
// to whole numbers (halves to the even one), the flags and daily slots always, the lists only
// when every rule before them passed. `maintenanceOnExit` makes a daily slot necessary in
// repeat mode. Nothing is written to the file.
std::optional<RepeatFailure> validateRepeatSettings(const RepeatForm& form, bool maintenanceOnExit,
                                                    model::SettingsRecord& settings);

} // namespace kl::settings_tools
