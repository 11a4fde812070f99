#pragma once

#include <vector>

#include <QString>

#include "model/clock_record.h"

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

class SettingsKeyWriter;

// The clock table is app.ClockTable: a clock's index in it is its identity everywhere until
// the next settings load, which rebuilds it from the [CLOCKS] section in file order.

// Reads every line of [CLOCKS] (one section read, whatever its length) into `clocks`, in file
// order; the key names are not looked at. Empty lines and lines without "=" are skipped. A line
// whose clock cannot be served (cut short, stray bytes such as a NUL in its key or value, a
// site or clock number that is no number) is left out and named with what is wrong in
// app.UnreadableClockLines; it and a web credential that does not decrypt (never its text) go to
// the audit log and app.SettingsLoadNotices. False, with the line and field named in `failure`,
// on the first field that does not convert; `clocks` then holds the clocks before it.
bool readClocksSection(state::AppContext& app, qint16 defaultTimeZone,
                       std::vector<model::ClockRecord>& clocks, QString& failure);

// Writes the section whole: the kept clocks of app.ClockTable as Clock0, Clock1, ... in table
// order, in place of every earlier key line, so no stale or doubled line can come back as a
// clock. A line that cannot be read stays as it is, and the clocks' numbering passes over its
// key. Lets pending events run before, between and after. False when a clock's line
// cannot be built; the writes go through `out`, which keeps their failures.
bool writeClocksSection(state::AppContext& app, SettingsKeyWriter& out, QString& failure);

} // namespace kl::settings
