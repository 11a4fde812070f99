#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::scheduler {

class GivenStore;

// Which templates each legacy clock has been given. [DATA] LastModifiedBiometrics of
// KVDClock.ini dates the templates in BioImages (written whenever a template is fetched from a
// clock). What each clock was given is kept with the upload files' stamps (GivenStore), under
// the name "BioImages": the LastModifiedBiometrics text it was given. A clock with no record
// there was given none, so a clock added after a distribution, or disabled during it, is given
// the templates once it answers.
//
// KVDClock.ini says it too, as the program said it before it kept the records: a clock given
// other templates than the others has a line of its own in [UPLOADED_BIOMETRICS] (its
// ClockAddress and the text it was given), and LastUploadedBiometrics names the templates of
// every clock without a line; the lines go once every clock has the same templates. While no
// clock has a record, what KVDClock.ini says of each clock of the table is taken as its record.

// The LastModifiedBiometrics text of the templates in BioImages now. A key that holds no date
// is first written with the present time, so that what a clock was given can be named.
QString templatesStamp(state::AppContext& app);

// True when `clock` was last given the templates `stamp` names.
bool clockHasTemplates(state::AppContext& app, GivenStore& given, const model::ClockRecord& clock,
                       const QString& stamp);

// `clock` has been given every template of `stamp`.
void keepClockTemplates(state::AppContext& app, GivenStore& given, const model::ClockRecord& clock,
                        const QString& stamp);

// True when every legacy clock of the table, enabled or not, has been given the templates of
// `stamp`.
bool everyClockHasTemplates(state::AppContext& app, GivenStore& given, const QString& stamp);

// Every clock has been given the templates of `stamp`: LastUploadedBiometrics names them, and
// no clock needs a line of its own any more.
void keepTemplatesOnEveryClock(state::AppContext& app, const QString& stamp);

} // namespace kl::scheduler
