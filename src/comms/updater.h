#pragma once

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// True when a file update.exe waits in the program folder.
bool blnUpdates();

// Runs a waiting update.exe once and removes it: under the small progress window "Kestrelink
// Update" it starts the program (argument "0", in the program folder), then tries once a
// second, for at most eleven seconds, to delete the file. An update.exe that is not owned by
// the user running Kestrelink, or that its group or others may change, is neither started
// nor deleted, and the audit log says why. Without update.exe it only closes the progress
// window.
void subCheckUpdates(state::AppContext& app);

} // namespace kl::comms
