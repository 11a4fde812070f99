/*
 * Tracks which biometric template set each legacy clock holds. templatesStamp names the current
 * set from KVDClock.ini and writes a stamp when none is valid. clockHasTemplates and
 * keepClockTemplates compare and record one clock's stamp in GivenStore under "BioImages";
 * keepClockTemplates also writes that clock's line in [UPLOADED_BIOMETRICS]. Both first call
 * adoptEarlierRecords, which seeds records from the ini file only while GivenStore holds none for
 * "BioImages". keepTemplatesOnEveryClock writes LastUploadedBiometrics and removes every per-clock
 * line, leaving GivenStore as it is.
 */
#include "scheduler/template_stamps.h"

#include <algorithm>
#include <optional>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "scheduler/given_store.h"
#include "scheduler/upload_triggers.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace {

const QString DataSection = u"DATA"_s;
const QString ModifiedKey = u"LastModifiedBiometrics"_s;
const QString UploadedKey = u"LastUploadedBiometrics"_s;
const QString ClocksSection = u"UPLOADED_BIOMETRICS"_s;

// The stored date text of `key` in `section`; nothing when it is missing or no date.
std::optional<QString> storedStamp(state::AppContext& app, const QString& section,
                                   const QString& key) {
    // The text is only checked as a date. It is returned trimmed but otherwise as stored, so later
    // comparisons are by text.
    const QString stored = base::trimBlanks(settings::strGetIniFileDetail(app, section, key));
    bool valid = false;
    base::funcStrToDate(stored, valid);
    // An empty or unparseable value gives nothing, so the caller falls back or writes a fresh
    // stamp.
    if (stored.isEmpty() || !valid)
        return std::nullopt;
    return stored;
}

void write(state::AppContext& app, const QString& section, const QString& key,
           const QString& value) {
    settings::subWriteIniFileItem(app, section, key, value, settings::kvdClockIniPath());
}

const QString TemplatesName = u"BioImages"_s;

// What KVDClock.ini says `clock` was given: its own line, else LastUploadedBiometrics.
std::optional<QString> earlierRecord(state::AppContext& app, const model::ClockRecord& clock) {
    // A clock's own line takes precedence over the shared LastUploadedBiometrics value.
    if (std::optional<QString> given = storedStamp(app, ClocksSection, receiverOf(clock)))
        return given;
    return storedStamp(app, DataSection, UploadedKey);
}

void keepRecord(state::AppContext& app, GivenStore& given, const model::ClockRecord& clock,
                const QString& stamp) {
    QString failure;
    // A failure is only reported; callers go on as if the record was kept.
    if (!given.keep(receiverOf(clock), {{TemplatesName, stamp}}, failure))
        app.reporter.subReportError(false, u"frmComms"_s, u"keepClockTemplates()"_s, QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
}

// Takes what KVDClock.ini says of each legacy clock of the table as its record, while no clock
// has one: the clocks the program served before it kept records are not sent the templates
// they hold, and a clock added from then on has no record.
void adoptEarlierRecords(state::AppContext& app, GivenStore& given) {
    // This runs on every call but does work only until the first "BioImages" record exists; after
    // that the ini file is never consulted again here.
    if (given.anyGiven(TemplatesName))
        return;
    for (const model::ClockRecord& clock : app.ClockTable) {
        if (clock.DeviceFamily != model::DeviceFamily::Legacy)
            continue;
        // A legacy clock with no valid line and no valid shared value gets no record, so it counts
        // as given none.
        if (const std::optional<QString> earlier = earlierRecord(app, clock))
            keepRecord(app, given, clock, *earlier);
    }
}

} // namespace

QString templatesStamp(state::AppContext& app) {
    if (const std::optional<QString> stored = storedStamp(app, DataSection, ModifiedKey))
        return *stored;
    // Writing the stamp makes the next call return the same text; otherwise every call would
    // produce a new time and no clock would ever match.
    const QString now = base::strGeneralDateTime(platform::Clock::now());
    write(app, DataSection, ModifiedKey, now);
    return now;
}

bool clockHasTemplates(state::AppContext& app, GivenStore& given, const model::ClockRecord& clock,
                       const QString& stamp) {
    adoptEarlierRecords(app, given);
    const QString kept = given.given(receiverOf(clock), TemplatesName);
    // No record means false, even for an empty stamp; the match ignores case.
    return !kept.isEmpty() && kept.compare(stamp, Qt::CaseInsensitive) == 0;
}

void keepClockTemplates(state::AppContext& app, GivenStore& given, const model::ClockRecord& clock,
                        const QString& stamp) {
    // Adoption must come first: once keepRecord stores this clock's record, anyGiven is true and
    // the other clocks' earlier ini records would never be adopted.
    adoptEarlierRecords(app, given);
    keepRecord(app, given, clock, stamp);
    // The ini line is written too, so the older form in KVDClock.ini stays in step.
    write(app, ClocksSection, receiverOf(clock), stamp);
}

bool everyClockHasTemplates(state::AppContext& app, GivenStore& given, const QString& stamp) {
    return std::all_of(app.ClockTable.cbegin(), app.ClockTable.cend(),
                       [&](const model::ClockRecord& clock) {
                           // Clocks that are not legacy count as having the templates, and an
                           // empty table gives true.
                           return clock.DeviceFamily != model::DeviceFamily::Legacy ||
                                  clockHasTemplates(app, given, clock, stamp);
                       });
}

void keepTemplatesOnEveryClock(state::AppContext& app, const QString& stamp) {
    write(app, DataSection, UploadedKey, stamp);
    QString failure;
    // LastUploadedBiometrics is already written when removing the lines fails; the failure is
    // reported only.
    if (!app.profiles.removeSectionKeys(settings::kvdClockIniPath(), ClocksSection, failure))
        app.reporter.subReportError(false, u"frmComms"_s, u"keepTemplatesOnEveryClock()"_s,
                                    QString(), base::ErrorNumber::PathFileAccess, failure);
}

} // namespace kl::scheduler
