#pragma once

#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// POST {"Method":"DemoteAll"} to /API/Demote: the clock drops every administrator. True for
// 200; false with the reason for any other answer or none.
bool blnR7RemoveAdmin(R7Call& call);

// POST "{}" to /API/Reset: the soft reset. True, with "Soft reset in progress", for 200; false
// with the reason for any other answer or none.
bool blnR7RebootDevice(R7Call& call);

// Deletes logo.bmp from the root folder of the clock's FTP service (port 21, the clock's
// login). A refused connection, login or folder change: false with the FTP error as the result
// text; a file that cannot be deleted (absent, no right): false, answered, with a result text
// that says so. A login that went in the clear because the server refused TLS is said in the
// audit log and at the end of the result text. The password is never logged.
bool blnR7DeleteLogo(R7Call& call);

} // namespace kl::devices::r7
