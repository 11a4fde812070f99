#pragma once

#include <algorithm>
#include <optional>

#include <QList>
#include <QString>

namespace kl::model {

// Lines one payroll destination refused while another took them.
struct DestinationRefusal {
    // The destination's file, with its folder, as the reject file names it.
    QString destination;
    qsizetype lines = 0;

    bool operator==(const DestinationRefusal&) const = default;
};

// Adds `more` to `into`, destination by destination, in the order they were first met.
inline void addRefusals(QList<DestinationRefusal>& into, const QList<DestinationRefusal>& more) {
    for (const DestinationRefusal& refusal : more) {
        auto same = std::find_if(into.begin(), into.end(), [&](const DestinationRefusal& known) {
            return known.destination == refusal.destination;
        });
        if (same == into.end())
            into.append(refusal);
        else
            same->lines += refusal.lines;
    }
}

// A payroll file the system refused to open, whose lines went to a numbered alternate of it
// instead: a program that reads the payroll file alone does not see them.
struct AlternateDestination {
    // The file the settings name, with its folder, and the alternate that took its lines.
    QString configured;
    QString alternate;
    // The system's reason for refusing the configured file.
    QString refusal;

    bool operator==(const AlternateDestination&) const = default;
};

// Adds those of `more` that `into` lacks, in the order they were first met.
inline void addAlternates(QList<AlternateDestination>& into,
                          const QList<AlternateDestination>& more) {
    for (const AlternateDestination& alternate : more) {
        if (!into.contains(alternate))
            into.append(alternate);
    }
}

// What one clocking download did with the records its device served.
struct ClockingCounts {
    // New records whose lines reached at least one payroll file.
    qsizetype saved = 0;
    // New records kept in the reject file instead of every payroll file.
    qsizetype keptAside = 0;
    // Records left out because an earlier download saved them to the payroll files, and
    // because it kept them in the reject file.
    qsizetype savedBefore = 0;
    qsizetype keptAsideBefore = 0;
    // Of the saved, those a payroll destination refused (kept in the reject file for it) while
    // another took them, by destination.
    QList<DestinationRefusal> refusedBy{};
    // Payroll files whose saved lines went to a numbered alternate instead.
    QList<AlternateDestination> inAlternates{};
    // Records the device still holds that no clear can take, which the family says in words of
    // its own (not among the kept aside): the run counts them among the clockings it kept out
    // of the payroll file.
    qsizetype leftOnDevice = 0;
};

// What a clocking download came to for the command that ran it: one verdict and one set of
// words for each event, whatever the family (device_common::downloadVerdict gives it).
struct DownloadVerdict {
    // Every clocking the device served is saved (and cleared, where the download clears), the
    // archive holds them, and the device served what it claimed to hold.
    bool carriedOut = false;
    // Not carried out for the program's own files alone: every clocking the device served is
    // in the payroll files and, where the download clears, the device is cleared of them, so
    // the command did its work; what still fails it is an archive file that lacks them, an
    // earlier save's journal its save set aside, or a file not flushed whose lines the save
    // journal holds for the next start, the clock being cleared of them (reason says which file
    // and why).
    bool doneButOwnFilesFailed = false;
    // Why not, when it was not: the events that kept it from being carried out, joined; empty
    // for a failure the family says in its own words.
    QString reason{};
    // Of those events, the ones that stop the clock's payroll until someone acts, for the alarm
    // list: clockings the program could not save (its export, archive or data folder), a clear
    // refused, failed or not confirmed, a device that keeps what it acknowledged as cleared, the
    // download's own limits, a device that served less than it holds. Empty otherwise: a download
    // STOP ended, or a device not reached or not answering, which is said as the clock's own
    // failure, tells nothing of the payroll.
    QString payrollFault{};
    // What it did with the records the device served; none when it never reached the device's
    // list (the pending record unread, the device not readied).
    std::optional<ClockingCounts> counts{};
    // Records the device served (saved before or not), and how many it said it holds (0 when
    // it does not say).
    qint64 served = 0;
    qint64 claimed = 0;
};

} // namespace kl::model
