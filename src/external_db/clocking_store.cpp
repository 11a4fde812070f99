/*
 * Stores each parsed clocking in the database in three steps. It looks up the active employee by
 * card number, skips the clocking when an identical row already exists, and otherwise, in one
 * transaction, claims ids from the tblSystemVars counters and inserts the row into tblClockings
 * and, when asked, tblRawClockings. funcUpdateTempovantClockings walks the clockings in order and
 * keeps per-clocking progress in m_progress, which begin() sizes to the list, so a later call
 * resumes after the last handled clocking. Failures are logged through WorkerLogs. Only values the
 * database rejects count toward a clocking's tries; any other failure stops the run.
 */
#include "external_db/clocking_store.h"

#include "base/value_helpers.h"
#include "external_db/database_link.h"
#include "external_db/sql_text.h"
#include "external_db/worker_logs.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;
using platform::db::DbError;
using platform::db::DbErrorKind;

// Only employees with status 'A' match, so the card of an inactive employee reads as no employee.
const QString EmployeeLookup = u"SELECT lngEmployeeId FROM tblEmployees\r\n"
                               u" WHERE strEmpCardNum = ?\r\n"
                               u" AND strStatus = 'A'\r\n"_s;
// Matches on the clock, employee, DateTime, direction, department and the five costings; any hit
// means the clocking is already stored.
const QString DuplicateTest = u"SELECT * FROM tblClockings\r\n"
                              u" WHERE strClockNum = ?\r\n"
                              u" AND lngEmployeeId = ?\r\n"
                              u" AND dtClocking = ?\r\n"
                              u" AND strDirection = ?\r\n"
                              u" AND strDepartment = ?\r\n"
                              u" AND strCosting1 = ?\r\n"
                              u" AND strCosting2 = ?\r\n"
                              u" AND strCosting3 = ?\r\n"
                              u" AND strCosting4 = ?\r\n"
                              u" AND strCosting5 = ?\r\n"_s;
const QString CounterRead = u"SELECT SV.strSystemValue FROM tblSystemVars AS SV\r\n"
                            u" WHERE SV.strSystemVar = ?\r\n"_s;
// The WHERE on the old value makes the raise conditional: it changes no row if another writer
// raised the counter after it was read.
const QString CounterRaise = u"UPDATE tblSystemVars SET\r\n"
                             u" strSystemValue = ?\r\n"
                             u" WHERE\r\n"
                             u" strSystemVar = ?\r\n"
                             u" AND strSystemValue = ?\r\n"_s;
// The columns after the id, in the order of their values.
const QString RowColumns = u"strClockNum, lngEmployeeId, dtClocking, dayClocking, "
                           u"timeClockingMins, strStatus, strDirection, strDepartment, "
                           u"strCosting1, strCosting2, strCosting3, strCosting4, strCosting5"_s;
// Must match the thirteen names in RowColumns and the thirteen values rowValues builds.
constexpr int RowColumnCount = 13;

QString insertStatement(const QString& table, const QString& idColumn) {
    // One mark more than the columns, for the id. Example: for tblClockings this gives INSERT INTO
    // tblClockings (lngClockingId, strClockNum, ...) VALUES (...) with fourteen ? marks.
    QStringList marks(RowColumnCount + 1, u"?"_s);
    return u"INSERT INTO "_s + table + u" ("_s + idColumn + u", "_s + RowColumns +
           u")\r\n VALUES ("_s + marks.join(u", "_s) + u")\r\n"_s;
}

// An empty field is stored as empty text, never as NULL: the duplicate test compares with
// "=", which never matches a NULL.
QVariant text(const QString& value) {
    return value.isNull() ? QVariant(u""_s) : QVariant(value);
}

QVariantList rowValues(const model::TransactionRecord& c, qint32 employeeId) {
    // The order follows RowColumns: ExtraField 1 goes to strDepartment, ExtraField 2 to 6 go to
    // strCosting1 to strCosting5, and the status is always 'A'.
    return {text(c.ClockId),
            employeeId,
            c.DateTime,
            c.DateOnly,
            c.MinutesOfDay,
            u"A"_s,
            text(c.Direction),
            text(c.ExtraField[1]),
            text(c.ExtraField[2]),
            text(c.ExtraField[3]),
            text(c.ExtraField[4]),
            text(c.ExtraField[5]),
            text(c.ExtraField[6])};
}

} // namespace

ClockingStore::ClockingStore(DatabaseLink& link, WorkerLogs& logs) : m_link(link), m_logs(logs) {}

void ClockingStore::begin(const std::vector<model::TransactionRecord>& clockings) {
    // Every clocking starts unhandled with no tries, and the refused list and the connection flag
    // restart with it.
    m_progress.assign(clockings.size(), Progress{});
    m_refused.clear();
    m_connectionLost = false;
}

bool ClockingStore::funcUpdateTempovantClockings(
    const std::vector<model::TransactionRecord>& clockings, bool withRawRows) {
    // A list of another size is taken as a new work file; a list of the same size resumes from
    // m_progress.
    if (m_progress.size() != clockings.size())
        begin(clockings);
    // The flag describes only this call's last failure.
    m_connectionLost = false;
    for (std::size_t i = 0; i < clockings.size(); ++i) {
        Progress& progress = m_progress[i];
        if (progress.handled)
            continue;
        platform::db::DbError error;
        QString statement;
        switch (storeOne(clockings[i], withRawRows, error, statement)) {
        case Result::Stored:
        case Result::AlreadyStored:
            progress.handled = true;
            break;
        case Result::NoEmployee:
            progress.handled = true;
            m_refused.push_back(
                {clockings[i].RawLine, u"no active employee has this card number"_s});
            break;
        case Result::Failed:
            noteFailure(clockings[i], progress, error, statement);
            // A failure that used up its tries leaves the clocking handled and refused, so the
            // loop goes on; any other failure stops here, and the clockings after it wait for the
            // next call.
            if (!progress.handled)
                return false;
            break;
        }
    }
    return true;
}

// A value the database keeps refusing is the clocking's own fault: after MaxStoreTries it
// goes to the reject file and the rest of the queue moves on. Any other failure (the
// connection, the counters, the tables) is the database's, and the clocking waits.
void ClockingStore::noteFailure(const model::TransactionRecord& clocking, Progress& progress,
                                const platform::db::DbError& error, const QString& statement) {
    // The connection counts as lost when the error says so or when the link has no open connection
    // left, whatever the error kind.
    m_connectionLost = error.kind == platform::db::DbErrorKind::ConnectionFailed ||
                       !m_link.connection() || !m_link.connection()->isOpen();
    const QString description = error.text.isEmpty() ? u"the store failed"_s : error.text;
    m_logs.reportError(u"subInputTransactionFileSaveToDatabase()"_s, description);
    m_logs.loadClockingsTrans(u"Store failed: "_s + description + u" - "_s + statement);
    // Only DataRejected counts toward the tries. A connection, counter or table failure leaves the
    // tries unchanged, so the clocking keeps waiting with no limit.
    if (error.kind != platform::db::DbErrorKind::DataRejected)
        return;
    // Example: with MaxStoreTries 5, the fifth rejection marks the clocking handled and refused;
    // after each of the first four it returns and the clocking stays waiting.
    if (++progress.tries < MaxStoreTries)
        return;
    progress.handled = true;
    m_refused.push_back({clocking.RawLine, u"the database refused it "_s +
                                               QString::number(MaxStoreTries) + u" times: "_s +
                                               description});
}

ClockingStore::Result ClockingStore::storeOne(const model::TransactionRecord& clocking,
                                              bool withRawRows, platform::db::DbError& error,
                                              QString& statement) {
    platform::db::OdbcConnection* db = m_link.connection();
    if (!db) {
        error = {
            platform::db::DbErrorKind::ConnectionFailed, {}, u"the database is not connected"_s};
        return Result::Failed;
    }
    QList<platform::db::DbRow> rows;
    // statement holds the last SQL tried, as statementForLog renders it, so noteFailure can log
    // the step that failed.
    statement = statementForLog(EmployeeLookup, {clocking.CardId}, m_link.databaseType());
    if (!db->select(EmployeeLookup, {text(clocking.CardId)}, rows, error, 1))
        return Result::Failed;
    // No row and a NULL id both count as no active employee, which refuses the clocking without a
    // retry.
    if (rows.isEmpty() || rows[0].isNull(u"lngEmployeeId"_s))
        return Result::NoEmployee;
    const qint32 employeeId = rows[0].value(u"lngEmployeeId"_s).toInt();

    const QVariantList duplicateValues{text(clocking.ClockId),
                                       employeeId,
                                       clocking.DateTime,
                                       text(clocking.Direction),
                                       text(clocking.ExtraField[1]),
                                       text(clocking.ExtraField[2]),
                                       text(clocking.ExtraField[3]),
                                       text(clocking.ExtraField[4]),
                                       text(clocking.ExtraField[5]),
                                       text(clocking.ExtraField[6])};
    statement = statementForLog(DuplicateTest, duplicateValues, m_link.databaseType());
    if (!db->select(DuplicateTest, duplicateValues, rows, error, 1))
        return Result::Failed;
    // Any existing row makes the clocking AlreadyStored, so reading the same work file again does
    // not store a clocking twice.
    if (!rows.isEmpty())
        return Result::AlreadyStored;

    // Cleared so a failed beginTransaction is not logged with the duplicate test's text.
    statement.clear();
    if (!db->beginTransaction(error))
        return Result::Failed;
    const QVariantList values = rowValues(clocking, employeeId);
    // The && chain stops at the first failing step. The raw row is inserted, with the same values
    // and its own id, only when withRawRows is set, and commit runs only after every insert has
    // succeeded.
    const bool stored =
        insertRow(u"tblClockings"_s, u"lngClockingId"_s, u"LastClockingId"_s, values, error,
                  statement) &&
        (!withRawRows || insertRow(u"tblRawClockings"_s, u"lngRawClockingId"_s,
                                   u"LastRawClockingId"_s, values, error, statement)) &&
        db->commit(error);
    if (!stored) {
        // Rollback also undoes the counter raises, since they ran on the same connection inside
        // this transaction.
        db->rollback();
        return Result::Failed;
    }
    return Result::Stored;
}

bool ClockingStore::insertRow(const QString& table, const QString& idColumn, const QString& counter,
                              const QVariantList& values, platform::db::DbError& error,
                              QString& statement) {
    bool claimed = false;
    const qint32 id = lngDBGetNextRecId(counter, claimed, error);
    // A claim can fail with no error kind, for example when there is no connection; it is given
    // kind Other so noteFailure treats it as the database's failure and counts no try.
    if (!claimed) {
        statement = u"claim of "_s + counter;
        if (error.kind == platform::db::DbErrorKind::None)
            error = {
                platform::db::DbErrorKind::Other, {}, u"no id could be claimed from "_s + counter};
        return false;
    }
    QVariantList withId = values;
    // The claimed id goes first, matching idColumn's place before RowColumns in the statement.
    withId.prepend(id);
    const QString sql = insertStatement(table, idColumn);
    statement = statementForLog(sql, withId, m_link.databaseType());
    qint64 changed = 0;
    return m_link.connection()->execute(sql, withId, changed, error);
}

qint32 ClockingStore::lngDBGetNextRecId(const QString& counter, bool& success,
                                        platform::db::DbError& error) {
    // success and error start cleared, so a return with no connection gives 0 with kind None.
    success = false;
    error.clear();
    platform::db::OdbcConnection* db = m_link.connection();
    if (!db)
        return 0;
    for (int attempt = 0; attempt < MaxCounterAttempts; ++attempt) {
        QList<platform::db::DbRow> rows;
        if (!db->select(CounterRead, {counter}, rows, error, 1))
            return 0;
        if (rows.isEmpty()) {
            error = {
                platform::db::DbErrorKind::Other, {}, u"tblSystemVars has no row "_s + counter};
            return 0;
        }
        const QString read = rows[0].value(u"strSystemValue"_s).toString();
        bool numeric = false;
        const qint32 current = base::lngStrToLong(read, numeric);
        // A non-numeric value, or one already at the qint32 maximum, fails at once; the maximum
        // test keeps current + 1 from overflowing.
        if (!numeric || current == std::numeric_limits<qint32>::max()) {
            error = {platform::db::DbErrorKind::Other,
                     {},
                     counter + u" holds no id that can be raised: "_s + read};
            return 0;
        }
        const qint32 next = current + 1;
        qint64 changed = 0;
        // The text read goes back unchanged as the condition, so the update matches the exact
        // stored text. Example: reading "41" writes "42" only where the value is still "41".
        if (!db->execute(CounterRaise, {QString::number(next), counter, read}, changed, error))
            return 0;
        // No changed row means another writer raised the counter in between; the loop reads again,
        // up to MaxCounterAttempts times in all.
        if (changed > 0) {
            success = true;
            return next;
        }
    }
    error = {
        platform::db::DbErrorKind::Other, {}, counter + u" kept changing while it was claimed"_s};
    return 0;
}

} // namespace kl::external_db
