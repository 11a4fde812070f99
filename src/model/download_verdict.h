#pragma once

#include <optional>

#include <QString>

namespace kl::model {

// What one clocking download did with the records its device served.
struct ClockingCounts {
    // New records whose lines reached the payroll files.
    qsizetype saved = 0;
    // New records kept in the reject file instead.
    qsizetype keptAside = 0;
    // Records left out because an earlier download saved them to the payroll files, and
    // because it kept them in the reject file.
    qsizetype savedBefore = 0;
    qsizetype keptAsideBefore = 0;
};

// What a clocking download came to for the command that ran it: one verdict and one set of
// words for each event, whatever the family (device_common::downloadVerdict gives it).
struct DownloadVerdict {
    // Every clocking the device served is saved (and cleared, where the download clears), the
    // archive holds them, and the device served what it claimed to hold.
    bool carriedOut = false;
    // Why not, when it was not: the events that kept it from being carried out, joined; empty
    // for a failure the family says in its own words.
    QString reason{};
    // What it did with the records the device served; none when it never reached the device's
    // list (the pending record unread, the device not readied).
    std::optional<ClockingCounts> counts{};
    // Records the device served (saved before or not), and how many it said it holds (0 when
    // it does not say).
    qint64 served = 0;
    qint64 claimed = 0;
};

} // namespace kl::model
