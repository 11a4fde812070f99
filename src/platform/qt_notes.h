#pragma once

namespace kl::platform {

// In a run that another program started, standard error is where the run says why it failed,
// and cron mails whatever it holds after every run. Qt's own notes on how it runs there (a
// fallback it took for a folder a login session would have set up, what a platform plugin
// cannot do) are no news for that reader: from here on they go nowhere. Qt's critical and
// fatal messages still reach standard error. The program itself writes there only through
// comms::sayOnStandardError. Called before the application object is made.
void keepQtNotesOffStandardError();

} // namespace kl::platform
