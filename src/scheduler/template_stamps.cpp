#include "scheduler/template_stamps.h"

#include <optional>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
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
    const QString stored = base::trimBlanks(settings::strGetIniFileDetail(app, section, key));
    bool valid = false;
    base::funcStrToDate(stored, valid);
    if (stored.isEmpty() || !valid)
        return std::nullopt;
    return stored;
}

void write(state::AppContext& app, const QString& section, const QString& key,
           const QString& value) {
    settings::subWriteIniFileItem(app, section, key, value, settings::kvdClockIniPath());
}

} // namespace

QString templatesStamp(state::AppContext& app) {
    if (const std::optional<QString> stored = storedStamp(app, DataSection, ModifiedKey))
        return *stored;
    const QString now = base::strGeneralDateTime(platform::Clock::now());
    write(app, DataSection, ModifiedKey, now);
    return now;
}

bool clockHasTemplates(state::AppContext& app, const model::ClockRecord& clock,
                       const QString& stamp) {
    std::optional<QString> given = storedStamp(app, ClocksSection, receiverOf(clock));
    if (!given)
        given = storedStamp(app, DataSection, UploadedKey);
    return given && given->compare(stamp, Qt::CaseInsensitive) == 0;
}

void keepClockTemplates(state::AppContext& app, const model::ClockRecord& clock,
                        const QString& stamp) {
    write(app, ClocksSection, receiverOf(clock), stamp);
}

void keepTemplatesOnEveryClock(state::AppContext& app, const QString& stamp) {
    write(app, DataSection, UploadedKey, stamp);
    QString failure;
    if (!app.profiles.removeSectionKeys(settings::kvdClockIniPath(), ClocksSection, failure))
        app.reporter.subReportError(false, u"frmComms"_s, u"keepTemplatesOnEveryClock()"_s,
                                    QString(), base::ErrorNumber::PathFileAccess, failure);
}

} // namespace kl::scheduler
