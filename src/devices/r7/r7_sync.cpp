/*
 * Synchronises a clock's employees or jobs with a local list through one shared template: each
 * entry point builds a SyncKind of lambdas and flags and runs a Sync over it. Sync::run goes
 * through poll and read, mark, post and remove in that order, checking the session's stop flag
 * after each step and ending with an empty result text when stopped. mark writes Status on both
 * lists, postChanges sends the local records marked New or Changed in one call, and
 * removeOnlyOnClock deletes the clock records left OnlyOnClock one key at a time. The caller's
 * list is held by reference, so the statuses written by mark stay on it after the call.
 */
#include "devices/r7/r7_sync.h"

#include <functional>

#include "base/status_lamps.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_poll.h"
#include "devices/r7/r7_posts.h"
#include "devices/r7/r7_reads.h"
#include "devices/r7/r7_records.h"
#include "platform/event_pump.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

const QString New;
const QString Changed = u"U"_s;
const QString Same = u"S"_s;
// Set only for a moment in mark; the comparison right after it replaces this with Changed or Same,
// so no record keeps it.
const QString Found = u"A"_s;
// Given to every clock record before matching; the clock records still carrying it after mark are
// the ones removeOnlyOnClock deletes.
const QString OnlyOnClock = u"D"_s;

// What differs between the employee and the job synchronisation.
template <typename Record> struct SyncKind {
    QString noun; // "Employee"
    // Keys match only when the texts are exactly equal.
    std::function<QString(const Record&)> key;
    std::function<bool(const Record& local, const Record& clock)> differs;
    std::function<bool(R7Call&, std::vector<Record>&, const model::R7PollResult&)> readClock;
    std::function<bool(R7Call&, const std::vector<Record>&)> post;
    std::function<bool(R7Call&, const QString& key)> remove;
    // The poll counts employees only: a job list is read whatever that count is.
    bool readsWhateverTheCount;
    // The job synchronisation lights the lamps around each exchange itself.
    bool lampsAround;
    // The employee synchronisation numbers each removal in a progress line.
    bool numbersRemovals;
};

// Pluralises with a trailing s: counted(1, "Job") gives "1 Job...", and counted(3, "updated
// Employee") gives "3 updated Employees...".
QString counted(qsizetype count, const QString& noun) {
    return QString::number(count) + u' ' + noun + (count == 1 ? u"..."_s : u"s..."_s);
}

// Each clock record is matched against the first local record with the same key, and on a match
// both get Changed or Same from kind.differs. Local records without a clock match keep the status
// they came with. The cost is local size times clock size key comparisons.
template <typename Record>
void mark(std::vector<Record>& local, std::vector<Record>& clock, const SyncKind<Record>& kind) {
    for (Record& onClock : clock) {
        onClock.Status = OnlyOnClock;
        for (Record& mine : local) {
            if (kind.key(mine) != kind.key(onClock))
                continue;
            onClock.Status = Found;
            const QString status = kind.differs(mine, onClock) ? Changed : Same;
            mine.Status = status;
            onClock.Status = status;
            break;
        }
    }
}

// One synchronisation; see the header.
template <typename Record> class Sync {
public:
    Sync(R7Call& call, std::vector<Record>& local, SyncKind<Record> kind)
        : m_call(call), m_local(local), m_kind(std::move(kind)) {}

    // Each step's failure is acted on only after the stop check, so a stop during a step ends with
    // an empty result text rather than that step's reason. Statuses are marked only when both
    // lists hold records.
    bool run() {
        platform::pumpEvents();
        const bool read = readClock();
        if (stopped())
            return endStopped();
        if (!read)
            return false;
        if (!m_local.empty() && !m_clock.empty())
            mark(m_local, m_clock, m_kind);
        const bool posted = postChanges();
        if (stopped())
            return endStopped();
        if (!posted)
            return false;
        const bool removed = removeOnlyOnClock();
        if (stopped())
            return endStopped();
        return removed;
    }

private:
    bool stopped() const { return m_call.session.stopped(); }

    bool endStopped() {
        m_call.resultText.clear();
        return false;
    }

    void sendLamp() {
        if (m_kind.lampsAround)
            m_call.services.lamps.subShowClockSendLight();
    }
    void receiveLamp() {
        if (m_kind.lampsAround)
            m_call.services.lamps.subShowClockReceiveLight();
    }

    bool readClock() {
        // The poll overwrites resultText, so the caller's text is put back once the poll succeeds;
        // a failed poll leaves its own reason.
        const QString callersText = m_call.resultText;
        QString url;
        model::R7PollResult poll;
        sendLamp();
        const bool polled = blnR7PollDevice(m_call, url, poll);
        receiveLamp();
        if (!polled)
            return false;
        m_call.resultText = callersText;
        // Without readsWhateverTheCount, a poll reporting zero employees skips the read: m_clock
        // stays empty, so nothing is marked or removed.
        if (m_kind.readsWhateverTheCount || poll.NumberOfEmployees > 0) {
            sendLamp();
            const bool read = m_kind.readClock(m_call, m_clock, poll);
            receiveLamp();
            return read;
        }
        return true;
    }

    // All new and changed records go out in a single post call, and none is sent when there are
    // none.
    bool postChanges() {
        std::vector<Record> changes;
        for (const Record& record : m_local) {
            if (record.Status == New || record.Status == Changed)
                changes.push_back(record);
        }
        if (changes.empty())
            return true;
        showR7Progress(m_call, u"   Sending "_s +
                                   counted(qsizetype(changes.size()), u"updated "_s + m_kind.noun));
        sendLamp();
        const bool posted = m_kind.post(m_call, changes);
        receiveLamp();
        return posted;
    }

    // With an empty clock list this returns true and leaves the result text as the earlier steps
    // set it.
    bool removeOnlyOnClock() {
        if (m_clock.empty())
            return true;
        QStringList keys;
        for (const Record& record : m_clock) {
            if (record.Status == OnlyOnClock)
                keys << m_kind.key(record);
        }
        QString failure;
        if (!keys.isEmpty())
            showR7Progress(m_call, u"   Removing "_s + counted(keys.size(), m_kind.noun));
        for (qsizetype index = 0; index < keys.size(); ++index) {
            if (m_kind.numbersRemovals)
                showR7Progress(m_call, u"   Remove %1 of %2"_s.arg(index + 1).arg(keys.size()));
            sendLamp();
            // A failed removal does not stop the loop, and only the first failure's key and reason
            // are kept. For example, with three keys and the second failing, the third is still
            // tried and the result text names the second.
            if (!m_kind.remove(m_call, keys[index]) && failure.isEmpty())
                failure =
                    m_kind.noun + u' ' + keys[index] + u" not removed: "_s + m_call.resultText;
            receiveLamp();
        }
        // Only this path writes the success text.
        m_call.resultText = failure.isEmpty() ? u"Upload Complete"_s : failure;
        return failure.isEmpty();
    }

    R7Call& m_call;
    std::vector<Record>& m_local;
    SyncKind<Record> m_kind;
    // Filled by the kind's readClock; it stays empty when the read is skipped.
    std::vector<Record> m_clock;
};

} // namespace

// Employees are keyed by CardId, and a difference in first name, last name or message makes a
// record Changed.
bool blnR7UploadEmployees(R7Call& call, std::vector<model::EmployeeRecord>& local) {
    using model::EmployeeRecord;
    SyncKind<model::EmployeeRecord> kind{
        u"Employee"_s,
        [](const model::EmployeeRecord& employee) { return employee.CardId; },
        [](const model::EmployeeRecord& mine, const model::EmployeeRecord& onClock) {
            return mine.FirstName != onClock.FirstName || mine.LastName != onClock.LastName ||
                   mine.Message != onClock.Message;
        },
        blnR7GetEmployees,
        blnR7PostEmployees,
        [](R7Call& on, const QString& card) { return blnR7DeleteEmployee(on, card, false); },
        false,
        false,
        true};
    return Sync<model::EmployeeRecord>(call, local, std::move(kind)).run();
}

// Jobs are keyed by JobNumber with only Name compared; the flags read jobs whatever the employee
// count, light the lamps around each exchange, and leave removals unnumbered.
bool blnR7UploadJobs(R7Call& call, std::vector<model::JobRecord>& local) {
    using model::JobRecord;
    SyncKind<model::JobRecord> kind{
        u"Job"_s,
        [](const model::JobRecord& job) { return job.JobNumber; },
        [](const model::JobRecord& mine, const model::JobRecord& onClock) {
            return mine.Name != onClock.Name;
        },
        blnR7GetJobs,
        blnR7PostJobs,
        [](R7Call& on, const QString& number) { return blnR7DeleteJob(on, number, 1); },
        true,
        true,
        false};
    return Sync<model::JobRecord>(call, local, std::move(kind)).run();
}

} // namespace kl::devices::r7
