#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// The Details handlers of the six commands that upload a file to the clocks: relay events
// (Relay.txt), employees (Employee.txt), function keys (Functionkeys.txt), level messages
// (LevelMessages.txt), department codes (Department.txt) and jobs (JobCosting.txt).
//
// Out, once per run, they build no payload: they load the file as the program's upload table,
// sort and number it and learn recordsFileMode, so the run sends each clock its own lines. A
// file that is missing or held by another program ends the run (the handler's verdict) and is
// never sent: a held file is named in a progress line and the handler fails. The job upload
// also fills the program's job table for the cloud clocks.
//
// In, they turn the clock's answer to one packet into a result text; a refusal of employees,
// level messages, departments or jobs ends the run.
ReplyReading blnDetailsSetRelay(const HandlerContext& context, const ReplyInHand& in,
                                DetailsDirection direction);
ReplyReading blnDetailsUploadEmp(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction);
ReplyReading blnDetailsSetFunctionKeys(const HandlerContext& context, const ReplyInHand& in,
                                       DetailsDirection direction);
ReplyReading blnDetailsUploadLevels(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction);
ReplyReading blnDetailsUploadDepartmentCodes(const HandlerContext& context, const ReplyInHand& in,
                                             DetailsDirection direction);
ReplyReading blnDetailsUploadJobCosting(const HandlerContext& context, const ReplyInHand& in,
                                        DetailsDirection direction);

// The file name ("Employee.txt", ...) that `command` uploads; empty for any other command.
QString uploadFileName(model::CommandCode command);

// After the upload file of `command` was loaded (or not): why it could not be, naming the file
// and the folder it was looked for in (held by another program, missing, unreadable); empty
// when nothing kept it from loading or the command uploads no file. `fileHeld` says that the
// load found the file held by another program.
QString uploadFileLoadFailure(const model::SettingsRecord& settings, bool fileHeld,
                              model::CommandCode command);

} // namespace kl::legacy::commands
