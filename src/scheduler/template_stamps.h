#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::scheduler {

// Which templates each legacy clock has been given, kept in KVDClock.ini. [DATA]
// LastModifiedBiometrics dates the templates in BioImages (written whenever a template is
// fetched from a clock), LastUploadedBiometrics the templates that every clock was given, and
// a clock given other templates than those, or that missed them, has a line of its own in
// [UPLOADED_BIOMETRICS]: its ClockAddress and the LastModifiedBiometrics text it was given. A
// clock without a line, and every clock of a file written before clocks had lines, was given
// what LastUploadedBiometrics says; without a date there, it was given none.

// The LastModifiedBiometrics text of the templates in BioImages now. A key that holds no date
// is first written with the present time, so that what a clock was given can be named.
QString templatesStamp(state::AppContext& app);

// True when `clock` was last given the templates `stamp` names.
bool clockHasTemplates(state::AppContext& app, const model::ClockRecord& clock,
                       const QString& stamp);

// `clock` has been given every template of `stamp`.
void keepClockTemplates(state::AppContext& app, const model::ClockRecord& clock,
                        const QString& stamp);

// Every clock has been given the templates of `stamp`: LastUploadedBiometrics names them, and
// no clock needs a line of its own any more.
void keepTemplatesOnEveryClock(state::AppContext& app, const QString& stamp);

} // namespace kl::scheduler
