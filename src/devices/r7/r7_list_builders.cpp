/*
 * Builds one clock's employee list and job list from an upload file. loadClockPayloads formats the
 * clock's address, loads the file and then reads app.FileDetailsTable for the payloads keyed to
 * that address or to AllClocks. Each payload is split at commas and its first field, normalised by
 * numericKey, is the record's key. A payload is dropped when that key is not a plain decimal
 * number or was already kept. Employees take a name split into first and last parts and an
 * optional message; jobs take a name with activity level 1 and TriggerNext set.
 */
#include "devices/r7/r7_list_builders.h"

#include <algorithm>

#include "base/error_numbers.h"
#include "devices/r7/r7_request.h"
#include "model/clock_record.h"
#include "settings/clock_names.h"
#include "settings/data_paths.h"
#include "settings/employee_converters.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// Records with this key go to every clock, alongside those keyed to the clock's own address; the
// file's order is kept.
const QString AllClocks = u"****.****"_s;

// The payloads of the loaded upload file that belong to the clock at `address`.
QStringList clockPayloads(const app::AppContext& app, const QString& address) {
    QStringList payloads;
    for (qint32 line = 0; line < app.FileDetailsCount; ++line) {
        const settings::FileDetailsRecord& record = app.FileDetailsTable[size_t(line)];
        if (record.Key == address || record.Key == AllClocks)
            payloads << record.Payload;
    }
    return payloads;
}

// Loads `path` and hands back the payloads of the clock; false when either step failed.
bool loadClockPayloads(app::AppContext& app, const settings::ClockRecord& clock,
                       const QString& builder, const QString& path, QStringList& payloads) {
    QString address;
    QString failure;
    // An address that cannot be formatted is reported as a type mismatch under the builder's name,
    // and the file is not loaded at all.
    if (!settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure)) {
        reportR7Fault(app, builder, app::ErrorNumber::TypeMismatch, failure);
        return false;
    }
    // A failed load returns false without a report here and leaves `payloads` as the caller passed
    // it.
    if (!settings::blnLoadFileDetails(app, path))
        return false;
    payloads = clockPayloads(app, address);
    return true;
}

// First name and last name of a name field: the first word, then every later piece of a
// split at single blanks (an empty piece counts only once the last name has begun).
void splitName(const QString& name, QString& first, QString& last) {
    // Example: "Ann  Marie Lee" splits into "Ann", "", "Marie", "Lee"; first is "Ann", and the
    // empty piece is skipped because the last name is still empty, so last becomes "Marie Lee".
    // For "A B  C", last is "B  C", since the empty piece comes after "B". An empty name gives two
    // empty parts.
    const QStringList pieces = name.split(u' ');
    first = pieces.value(0);
    last.clear();
    for (qsizetype piece = 1; piece < pieces.size(); ++piece)
        last = last.isEmpty() ? pieces[piece] : last + u' ' + pieces[piece];
}

// Puts a blank between the parts only when both are present, so a missing part leaves no stray
// blank.
QString joinedName(const QString& first, const QString& last) {
    if (last.isEmpty())
        return first;
    return first.isEmpty() ? last : first + u' ' + last;
}

} // namespace

// Gives one written form to equal decimal numbers, so that keys such as "007" and "7.0" match in
// the duplicate checks.
QString numericKey(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    QString whole = point < 0 ? trimmed : trimmed.left(point);
    QString fraction = point < 0 ? QString() : trimmed.mid(point + 1);
    const auto allDigits = [](const QString& part) {
        return std::all_of(part.cbegin(), part.cend(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Blank text, a lone ".", a sign, a second point or any other non-digit gives an empty key,
    // which the builders skip.
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return QString();
    // Examples: " 007.50 " gives "7.5", ".5" gives "0.5", "12." gives "12", "000" gives "0" and
    // "0.0" gives "0".
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = u"0"_s;
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

bool blnBuildClockEmployees(app::AppContext& app, const settings::ClockRecord& clock,
                            std::vector<settings::EmployeeRecord>& employees) {
    // The list is cleared before the load, so a failed load returns it empty.
    employees.clear();
    QStringList payloads;
    if (!loadClockPayloads(app, clock, u"blnBuildClockEmployees"_s,
                           settings::employeeUploadSource(app), payloads))
        return false;
    for (const QString& payload : payloads) {
        const QStringList fields = payload.split(u',');
        // A payload without a second field has no name and is skipped.
        if (fields.size() < 2)
            continue;
        const QString card = numericKey(fields[0]);
        // The search is linear over the employees kept so far, so the first payload for a card
        // wins and later ones are dropped.
        const bool seen =
            std::any_of(employees.cbegin(), employees.cend(),
                        [&](const settings::EmployeeRecord& kept) { return kept.CardId == card; });
        if (card.isEmpty() || seen)
            continue;
        settings::EmployeeRecord employee;
        employee.CardId = card;
        splitName(fields[1], employee.FirstName, employee.LastName);
        // The parts are trimmed after splitting, so blanks at either end of the name field do not
        // reach the clock.
        employee.FirstName = employee.FirstName.trimmed();
        employee.LastName = employee.LastName.trimmed();
        // value() gives an empty message when the payload has only two fields.
        employee.Message = fields.value(2).trimmed();
        employee.Name = joinedName(employee.FirstName, employee.LastName);
        employees.push_back(employee);
    }
    return true;
}

bool blnBuildClockJobs(app::AppContext& app, const settings::ClockRecord& clock,
                       std::vector<settings::JobRecord>& jobs) {
    jobs.clear();
    QStringList payloads;
    // The jobs come from JOBCOSTING.TXT in the settings' data folder, and the same address and
    // AllClocks rule applies.
    if (!loadClockPayloads(app, clock, u"blnBuildClockJobs"_s,
                           settings::dataFilePath(app.settings, u"JOBCOSTING.TXT"_s), payloads))
        return false;
    for (const QString& payload : payloads) {
        const QStringList fields = payload.split(u',');
        if (fields.size() < 2)
            continue;
        const QString number = numericKey(fields[0]);
        // As with employees, the first payload for a job number wins after numericKey's
        // normalising.
        const bool seen =
            std::any_of(jobs.cbegin(), jobs.cend(),
                        [&](const settings::JobRecord& kept) { return kept.JobNumber == number; });
        if (number.isEmpty() || seen)
            continue;
        settings::JobRecord job;
        job.JobNumber = number;
        job.Name = fields[1].trimmed();
        // The file carries no activity level or trigger, so every job gets these fixed values.
        job.ActivityLevel = 1;
        job.TriggerNext = true;
        jobs.push_back(job);
    }
    return true;
}

} // namespace kl::devices::r7
