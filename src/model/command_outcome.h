#pragma once

#include <optional>

#include <QString>

#include "model/clock_findings.h"
#include "model/download_verdict.h"

namespace kl::model {

// What one command on one clock came to, as the family's branch returns it. The dispatch
// keeps the run's LastResultOk and CommandSucceeded from it; every caller in the program
// reads the outcome it gets back.
struct CommandOutcome {
    // The clock carried the command out.
    bool carriedOut = false;
    // The clock answered the command and accepted it; a command a clock carries out without
    // a word of acceptance (a poll, a skipped step) leaves it false.
    bool accepted = false;
    // The clock's answer in words, for the callers that show it.
    QString resultText;
    // Why the command was not carried out, when it was not and the branch knows; for a skipped
    // command, the clock's result words when its family says why in words of its own.
    QString reason;
    // The clock needed nothing of the command, and why ("Nothing to send: ..."): the command
    // counts as carried out, and the run says why nothing went to the clock. Empty otherwise.
    QString nothingToSend;
    // The clock answered at least one request of the command (legacy clocks): a command that
    // was not carried out without a reason was then not for want of an answer.
    bool answered = false;
    // The command ended because the clock, or its service, gave no answer: it was not reached,
    // or stayed silent past its time-out. A repeat schedule puts it on its alarm list every
    // time, as it does a legacy request that failed three times.
    bool unanswered = false;
    // The command was not carried out, yet the clock answered each of its requests: it refused
    // it (a login refused, an error status, an answer that says it failed), or the command
    // failed on what it answered. The clock is not silent. Every family sets it where it can
    // tell; the dispatch notes it for the watchdog.
    bool refused = false;
    // The clock's family does not take the command: nothing went to the clock, and it owes
    // nothing (carriedOut stays false).
    bool skipped = false;
    // The run passed the clock over (disabled, or not chosen in the clock selector): nothing
    // went to it, and it owes nothing.
    bool passedOver = false;
    // The command could not be made for this clock (its data is missing): the run ends after
    // it, so no clock after it is sent the command either.
    bool endsRun = false;
    // False only after a failure the branch has reported: the run ends there.
    bool ranToEnd = true;
    // The exchange with the clock broke off on a failure (a request that failed, or one that
    // could not be made), whether or not the run goes on: a file sent was not sent whole.
    bool brokenOff = false;
    // The upload could not be made into requests this clock takes (more lines than one upload
    // takes, a firmware version that does not read): nothing of it was sent, and sending the same
    // file again comes to the same.
    bool unsendable = false;
    // The clock carried out a part of an upload the schedule sends in parts: the rest waits for
    // the schedule's next visit, and the clock still owes it.
    bool unfinished = false;
    // What a clocking download of the command came to, with its counts: the clockings kept in
    // Rejected_Transactions.txt instead of the export (the clock was cleared of them, so the
    // person running it must be told) and those left out as saved before among them. None
    // when the command downloaded nothing.
    std::optional<DownloadVerdict> download;
    // What the command learned of the clock, which the comms engine keeps.
    ClockFindings learned;

    // The clock owes the command nothing more: it carried it out, its family does not take
    // it, or the run passed it over; a run that ended on a failure leaves it owing. A schedule that
    // sends a command until every clock took it sends it again only to a clock for which this is
    // false.
    bool owesNothing() const {
        return ranToEnd && !unfinished && (carriedOut || skipped || passedOver);
    }

    // The outcomes made afresh, for a clock no command of its family has reached (the
    // dispatch's own refusals and failures). A family's command makes its own as below.

    // The clock's family does not take the command: nothing was sent.
    static CommandOutcome skippedCommand() {
        CommandOutcome outcome;
        outcome.skipped = true;
        return outcome;
    }

    static CommandOutcome passedOverClock() {
        CommandOutcome outcome;
        outcome.passedOver = true;
        return outcome;
    }

    static CommandOutcome failedRun() {
        CommandOutcome outcome;
        outcome.ranToEnd = false;
        return outcome;
    }

    // A family's command makes one outcome when it starts and writes what it learns into its
    // `learned` as it learns it. Whichever exit the command leaves by, it returns that outcome
    // or one of these made from it, each keeping the findings and nothing else of it: an early
    // exit cannot leave a poll flag, a template state or a serial number behind.
    CommandOutcome asSkipped() const { return carryingFindings(skippedCommand()); }
    CommandOutcome asFailedRun() const { return carryingFindings(failedRun()); }

private:
    CommandOutcome carryingFindings(CommandOutcome made) const {
        made.learned = learned;
        return made;
    }
};

} // namespace kl::model
