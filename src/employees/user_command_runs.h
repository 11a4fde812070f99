#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "model/clock_record.h"
#include "model/command_code.h"
#include "model/command_outcome.h"

namespace kl::state {
struct AppContext;
}

namespace kl::employees {

// Runs one command on one clock as a run of its own, for the employee at an index of the
// employee table: the comms engine's single-command entry (subNewStartCommsToClkOnList). Returns
// what the command came to.
using SingleCommandRun = std::function<model::CommandOutcome(
    qint16 clockIndex, model::CommandCode command, qint32 employeeIndex)>;

// What a run is given by the users window: its working copy of the clock table (an index
// into it is the clock's index in the clock table). The users are the program's table.
struct UserRunSelection {
    const std::vector<model::ClockRecord>& clocks;
};

// The users window's five runs: each runs its commands one at a time through the comms
// engine's single-command entry for every checked user on every checked enabled clock, under
// the shared progress window, and ends with its message box. Cancel on the progress window
// (STOP) ends a run after the command under way. A user whose card number is no user number
// (see templateUserIdOf) is left out of the run, with a line in the final message.
class UserCommandRuns {
public:
    UserCommandRuns(state::AppContext& app, SingleCommandRun runCommand);

    // Each returns true when the run went through its clocks (finished or stopped), false
    // when it was refused, declined or failed before it started.

    // Deletes the users' templates on the clocks. A user's local template files go only
    // after every visited clock acknowledged the delete, the run was not stopped and the user
    // said Yes to deleting them too: the archive may be the only copy.
    bool cmdDeleteSelectedImages_Click(const UserRunSelection& selection);
    // Fetches the users' templates into the template archive.
    bool cmdGetSelectedImages_Click(const UserRunSelection& selection);
    // Sends the archived templates of the clock's format; a user counts as sent only when the
    // clock acknowledged every template (or the profile).
    bool cmdSendSelectedImages_Click(const UserRunSelection& selection);
    // Sets the users active ("1") or suspended ("0") on the clocks.
    bool cmdSetSelectedImagesActive_Click(const UserRunSelection& selection);
    bool cmdSetSelectedImagesToInactive_Click(const UserRunSelection& selection);

private:
    struct Run;
    struct Pair {
        qint16 clock;
        qint32 user;
        qint32 userId;
    };

    bool start(Run& run, const UserRunSelection& selection);
    void finish(const QString& message, const QString& title);
    bool stopped() const;
    void progress(const Run& run, const QString& caption, const QString& topic,
                  const QString& info) const;
    // The checked enabled clocks, in table order.
    std::vector<qint16> checkedClocks(const UserRunSelection& selection) const;
    // The checked users whose card is a user number; the others get a line in `report`.
    std::vector<std::pair<qint32, qint32>> checkedUsers(QString& report) const;
    // Visits every (checked clock, checked user) pair until STOP, moving the counter.
    template <typename Visit>
    void forEachPair(Run& run, const UserRunSelection& selection, Visit visit);

    void deleteOnClock(const Pair& pair, bool& confirmed);
    void getFromClock(Run& run, const Pair& pair, const model::ClockRecord& clock);
    void sendToClock(Run& run, qint16 clockIndex, const model::ClockRecord& clock);
    void deleteLocalFiles(const std::vector<qint32>& users);
    bool setStatus(const UserRunSelection& selection, bool active);
    QString userTopic(qint32 user) const;

    state::AppContext& m_app;
    SingleCommandRun m_runCommand;
};

} // namespace kl::employees
