#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "model/command_code.h"

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

using model::CommandCode;

// One line of the dashboard's command list: the command's name and its number.
struct CommandListEntry {
    QString Name;
    model::CommandCode Code = model::Command::Poll;

    bool operator==(const CommandListEntry&) const = default;
};

// One clock of the dashboard's clock selector after "All clocks": its caption and its index
// in the clock table.
struct ClockListEntry {
    QString Caption;
    qint16 ClockIndex = 0;

    bool operator==(const ClockListEntry&) const = default;
};

// Which schedule frames the repeat view shows, top to bottom.
struct RepeatFrames {
    bool Continuous = false;
    bool Periodic = false;
    bool Daily = false;
};

// The command list the command profile offers, in profile order: an entry marked "T" is
// offered, except that the cloud-mode commands 18 to 21 need the integration mode "Tempovant
// Cloud APIv2" with APIMode 1 and the desktop-mode commands 22 to 24 that mode with APIMode
// 0. Sets Settings.CommandEnabled for every entry offered (true) or marked otherwise (false);
// a cloud or desktop command that is not offered keeps its flag. False, with `entries` as far
// as they got and the reason in `failure`, for a profile of more entries than there are
// commands, an entry without a ",", or an APIMode that is no number when it is needed.
bool buildCommandList(state::AppContext& app, QList<CommandListEntry>& entries, QString& failure);

// The enabled clocks in table order, each named by its caption in the clock list's display
// order ([frmTimeClockSettings] DisplayOrder), and the clock selector's index list: entry 0
// stands for "All clocks", entry k for the k-th clock. False, with the lists as far as they
// got, when the display order holds a character that is not a digit.
bool buildClockList(state::AppContext& app, QList<ClockListEntry>& clocks,
                    QStringList& clockIndexList, QString& failure);

// The schedule frames that have something to show: continuous commands, periodic commands,
// daily commands or the log maintenance of the exit.
RepeatFrames repeatFramesOf(const state::AppContext& app);

// The caption of the external-database status frame, or empty text when the integration
// mode is "-NOT USED-" (or not set) and the frame stays hidden.
QString extDbStatusCaption(const state::AppContext& app);

} // namespace kl::comms
