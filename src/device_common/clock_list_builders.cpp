/*
 * Builds the employee, job and relay-event lists of one R7-series clock from the loaded upload
 * files. loadClockPayloads forms the clock's address from its site and clock numbers, loads the
 * file through the shared upload-file service, and keeps the payloads keyed to that address or to
 * every clock. Employees and jobs pass through forEachFirstKey, which compares keys after
 * numericKey so that the first line of a card or job wins. Relay lines are parsed by
 * readRelayEvent and numbered in the order they are accepted. Each builder clears its output list
 * first, so a false return leaves that list empty.
 */
#include "device_common/clock_list_builders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <QSet>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "command_run/family_services.h"
#include "model/clock_record.h"
#include "settings/clock_names.h"
#include "settings/data_paths.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

// The key of lines meant for every clock, matched in addition to the clock's own address.
const QString AllClocks = u"****.****"_s;

// The payloads of the loaded upload file that belong to the clock at `address`.
QStringList clockPayloads(const command_run::UploadFiles& uploadFiles, const QString& address) {
    const std::vector<model::FileDetailsRecord>& table = uploadFiles.lines();
    // The table ends in one empty record, which is no line of the file.
    const size_t lines = table.empty() ? 0 : table.size() - 1;
    QStringList payloads;
    for (size_t line = 0; line < lines; ++line) {
        const model::FileDetailsRecord& record = table[line];
        // Keys are compared as exact text, so a line is picked up only when its key equals the
        // address formatClockAddress produced.
        if (record.Key == address || record.Key == AllClocks)
            payloads << record.Payload;
    }
    return payloads;
}

// Loads `path` and hands back the payloads of the clock; false when either step failed.
bool loadClockPayloads(const command_run::FamilyServices& services, const model::ClockRecord& clock,
                       const QString& builder, const QString& path, QStringList& payloads) {
    QString address;
    QString failure;
    if (!settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure)) {
        // The lists are built for the R7-series procedures, which report as their module.
        services.errors.subReportError(false, u"basR7_SeriesAPI"_s, builder, QString(),
                                       base::ErrorNumber::TypeMismatch, failure);
        return false;
    }
    // A load that does not end in Loaded makes the builder return false, with no report made here.
    if (services.uploadFiles.load(path) != command_run::UploadFileLoad::Loaded)
        return false;
    payloads = clockPayloads(services.uploadFiles, address);
    return true;
}

// First name and last name of a name field: the first word, then every later piece of a
// split at single blanks (an empty piece counts only once the last name has begun).
void splitName(const QString& name, QString& first, QString& last) {
    // Worked example: "Ann Lee  Ray" splits into "Ann", "Lee", "" and "Ray", giving first "Ann"
    // and last "Lee  Ray". A leading blank, as in " Ann Lee", splits into "", "Ann" and "Lee",
    // giving an empty first name and the last name "Ann Lee".
    const QStringList pieces = name.split(u' ');
    first = pieces.value(0);
    last.clear();
    for (qsizetype piece = 1; piece < pieces.size(); ++piece)
        last = last.isEmpty() ? pieces[piece] : last + u' ' + pieces[piece];
}

QString joinedName(const QString& first, const QString& last) {
    // Keeps a missing part from leaving a stray blank before or after the joined name.
    if (last.isEmpty())
        return first;
    return first.isEmpty() ? last : first + u' ' + last;
}

// Hands on the fields of each payload with at least two fields whose first is a numeric key
// not seen before, with that key: the first line of a key wins.
void forEachFirstKey(
    const QStringList& payloads,
    const std::function<void(const QString& key, const QStringList& fields)>& take) {
    QSet<QString> seen;
    for (const QString& payload : payloads) {
        const QStringList fields = payload.split(u',');
        if (fields.size() < 2)
            continue;
        // Because keys are normalised here, "007" and "7" count as the same key, and the later of
        // the two lines is skipped.
        const QString key = numericKey(fields[0]);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        take(key, fields);
    }
}

bool allDigits(const QString& text) {
    // std::all_of is true for empty text, and numericKey relies on that for an empty whole or
    // fraction such as "5." or ".5".
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The event a relay line stands for; false when the line is not one.
bool readRelayEvent(const QStringList& fields, RelayEventRecord& event) {
    if (fields.size() != 5)
        return false;
    const QString& time = fields[0];
    const QString& days = fields[1];
    // Hours may reach 24, so "2400" passes while "2460" fails. The third field must be exactly
    // "1", with no blanks around it.
    if (time.size() != 4 || !allDigits(time) || time.left(2).toInt() > 24 ||
        time.mid(2).toInt() > 59 || days.size() != 7 || !allDigits(days) || fields[2] != u"1"_s)
        return false;
    event.EventType = fields[3].toUpper();
    bool numeric = false;
    // std::nearbyint uses the current rounding mode, which is round-half-to-even unless changed:
    // "2.5" gives 2 and "3.5" gives 4. The qint32 range test that follows guards the later cast.
    const double value = std::nearbyint(fields[4].trimmed().toDouble(&numeric));
    if (!numeric || (event.EventType != u"M"_s && event.EventType != u"L"_s) ||
        value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return false;
    // For example, "0930" becomes "09:30:00".
    event.TimeLocal = time.left(2) + u':' + time.mid(2) + u":00"_s;
    // Index 0 is Sunday, matching the order of the mask. Any digit other than '1', such as '2',
    // means off.
    bool* const weekdays[] = {&event.Sun, &event.Mon, &event.Tue, &event.Wed,
                              &event.Thu, &event.Fri, &event.Sat};
    for (int day = 0; day < 7; ++day)
        *weekdays[day] = days[day] == u'1';
    const bool minutes = event.EventType == u"M"_s;
    event.ActivationPeriod = minutes ? qint32(value) : 0;
    // An "L" value of "0.4" rounds to 0 and so is inactive; an "M" event is never active, and an
    // "L" event keeps a period of 0.
    event.Active = !minutes && value != 0;
    return true;
}

} // namespace

QString numericKey(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    // Only the first point splits the text; a second point stays in the fraction, fails allDigits,
    // and makes the result empty.
    QString whole = point < 0 ? trimmed : trimmed.left(point);
    QString fraction = point < 0 ? QString() : trimmed.mid(point + 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return QString();
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // The whole part is empty only when the text began with the point: ".5" gives "0.5" and
    // "007.50" gives "7.5".
    if (whole.isEmpty())
        whole = u"0"_s;
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

bool blnBuildClockEmployees(const command_run::FamilyServices& services,
                            const model::ClockRecord& clock,
                            std::vector<model::EmployeeRecord>& employees) {
    employees.clear();
    QStringList payloads;
    if (!loadClockPayloads(services, clock, u"blnBuildClockEmployees"_s,
                           services.uploadFiles.employeeUploadPath(), payloads))
        return false;
    forEachFirstKey(payloads, [&](const QString& card, const QStringList& fields) {
        model::EmployeeRecord employee;
        employee.CardId = card;
        // The name is split before it is trimmed, so blanks around the field affect how it splits.
        splitName(fields[1], employee.FirstName, employee.LastName);
        employee.FirstName = employee.FirstName.trimmed();
        employee.LastName = employee.LastName.trimmed();
        // fields.value gives an empty message when a line has only two fields.
        employee.Message = fields.value(2).trimmed();
        employee.Name = joinedName(employee.FirstName, employee.LastName);
        employees.push_back(employee);
    });
    return true;
}

bool blnBuildClockJobs(const command_run::FamilyServices& services, const model::ClockRecord& clock,
                       std::vector<model::JobRecord>& jobs) {
    jobs.clear();
    QStringList payloads;
    if (!loadClockPayloads(services, clock, u"blnBuildClockJobs"_s,
                           settings::dataFilePath(services.settings, u"JOBCOSTING.TXT"_s),
                           payloads))
        return false;
    forEachFirstKey(payloads, [&](const QString& number, const QStringList& fields) {
        model::JobRecord job;
        job.JobNumber = number;
        job.Name = fields[1].trimmed();
        job.ActivityLevel = 1;
        job.TriggerNext = true;
        jobs.push_back(job);
    });
    return true;
}

bool blnBuildClockRelayEvents(const command_run::FamilyServices& services,
                              const model::ClockRecord& clock,
                              std::vector<RelayEventRecord>& events) {
    events.clear();
    QStringList payloads;
    if (!loadClockPayloads(services, clock, u"blnBuildClockRelayEvents"_s,
                           settings::dataFilePath(services.settings, u"Relay.txt"_s), payloads))
        return false;
    for (const QString& payload : payloads) {
        RelayEventRecord event;
        if (!readRelayEvent(payload.split(u','), event))
            continue;
        // Numbers count accepted events only, so skipped lines leave no gaps: the third valid line
        // of a file with one bad line is still "3".
        event.EventId = QString::number(events.size() + 1);
        events.push_back(event);
    }
    return true;
}

} // namespace kl::device_common
