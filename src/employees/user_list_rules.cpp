/*
 * Formats the users window's list entries for users and clocks, turns a card into the user number
 * the template commands use, picks out a user's template files, and checks or clears the clock
 * table's checked state. Entry texts are built from the records alone. loadUserTable is the one
 * function that reloads shared program state, the employee table of the AppContext.
 */
#include "employees/user_list_rules.h"

#include <algorithm>
#include <limits>

#include "employees/template_file_rules.h"
#include "settings/bio_file_names.h"
#include "settings/data_paths.h"
#include "settings/employee_converters.h"
#include "settings/employee_file.h"
#include "settings/reference_lists.h"
#include "settings/template_files.h"
#include "state/app_context.h"

namespace kl::employees {

using namespace Qt::StringLiterals;

namespace {

// The kinds are listed in a fixed order, each only when its count is above zero: ImageCount 2 and
// Ansi378PlusCount 1 give " [MV348 Image(s), Profile (ANSI378+) Archived]". The text for no
// templates has no leading space.
QString archivedKinds(const model::EmployeeRecord& user) {
    QStringList kinds;
    if (user.ImageCount > 0)
        kinds << u"MV348 Image(s)"_s;
    if (user.Ansi378Count > 0)
        kinds << u"ANSI378 Image(s)"_s;
    if (user.Ansi378PlusCount > 0)
        kinds << u"Profile (ANSI378+)"_s;
    if (kinds.isEmpty())
        return u"[NO IMAGES ARCHIVED]"_s;
    return u" ["_s + kinds.join(u", "_s) + u" Archived]"_s;
}

} // namespace

QString userEntryText(const model::EmployeeRecord& user, UserSort sort, bool biometricsEnabled) {
    QString text = sort == UserSort::CardNumber ? user.CardId + u" ("_s + user.Name + u')'
                                                : user.Name + u" ("_s + user.CardId + u')';
    if (biometricsEnabled)
        text += archivedKinds(user);
    return text;
}

QString clockAddressText(const model::ClockRecord& clock) {
    // Upper-casing lets "n" and "N" match alike; a letter outside N, G, D, S and M gives an empty
    // address.
    const QString letter = clock.ConnectionType.toUpper();
    if (letter == u"N"_s || letter == u"G"_s)
        return clock.IPAddress;
    if (letter == u"D"_s)
        return clock.HostName;
    if (letter == u"S"_s)
        return u"Comm"_s + clock.CommPort;
    if (letter == u"M"_s)
        return clock.PhoneNumber;
    return QString();
}

QString clockEntryText(const model::ClockRecord& clock, ClockSort sort) {
    switch (sort) {
    case ClockSort::SiteClock:
        return clock.SiteNumber + u'.' + clock.ClockNumber + u" ("_s + clock.ClockName + u')';
    case ClockSort::Address:
        return clockAddressText(clock) + u" ("_s + clock.ClockName + u')';
    // Breaking out to the shared return below also covers any value outside the three named sorts.
    case ClockSort::ClockName:
        break;
    }
    return clock.ClockName + u" ("_s + clockAddressText(clock) + u')';
}

std::optional<qint32> templateUserIdOf(const QString& cardId) {
    if (!isCardFilePrefix(cardId))
        return std::nullopt;
    // The card is read as 64-bit so that a card too big for 32 bits, such as 3000000000, is
    // refused by the check below rather than wrapping into a wrong user number.
    const qint64 value = cardId.toLongLong();
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

QStringList userTemplateFiles(const QStringList& names, const QString& cardId) {
    if (!isCardFilePrefix(cardId))
        return {};
    // The card check comes first so a card that fails it never reaches the file index.
    return settings::BioFileIndex(names).namesOf(cardId);
}

bool anyUserChecked(const std::vector<model::EmployeeRecord>& users) {
    return std::any_of(users.cbegin(), users.cend(),
                       [](const auto& user) { return user.Selected; });
}

bool anyEnabledClockChecked(const std::vector<model::ClockRecord>& clocks) {
    return std::any_of(clocks.cbegin(), clocks.cend(),
                       [](const auto& clock) { return clock.Selected && clock.Enabled; });
}

void checkEnabledClocks(std::vector<model::ClockRecord>& clocks, bool checked) {
    // With `checked` false every clock is cleared; with true a disabled clock is still cleared.
    for (model::ClockRecord& clock : clocks)
        clock.Selected = checked && clock.Enabled;
}

void loadUserTable(state::AppContext& app) {
    const QString employeeFile = u"Employee.txt"_s;
    // Only export slot 0 decides, compared without case. The regions load before the conversion,
    // and the conversion must write Employee.txt before it is read back.
    if (app.settings.TransFileFormat[0].compare(u"KRONOS"_s, Qt::CaseInsensitive) == 0) {
        settings::blnLoadRegions(app);
        settings::blnConvertKronosToEmployeeTxt(app);
        settings::blnGetEmployeeDetailsFrom(app, settings::programFilePath(employeeFile));
    } else {
        settings::blnGetEmployeeDetails(app);
    }
    // Runs after either load, so the counts match the table just read.
    settings::subCheckEmployeeImages(app);
}

} // namespace kl::employees
