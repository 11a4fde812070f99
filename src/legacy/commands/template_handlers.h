#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// The Details handlers of the single-request biometric template commands. The user, the
// template index and count are the command's inputs (templateUserId, templateIndex and
// templateCount), set by the caller before the run; a refusal ends the run (the handler says so
// in its verdict).

// DET: delete the user's templates on the clock.
ReplyReading blnDetailsDeleteBioImage(const HandlerContext& context, const ReplyInHand& in,
                                      DetailsDirection direction);
// TAR: does the clock hold the user's templates (templateAvailable)?
ReplyReading blnDetailsIsTemplateAvalible(const HandlerContext& context, const ReplyInHand& in,
                                          DetailsDirection direction);
// SBS: the biometric status of the employee at selectedEmployeeIndex.
ReplyReading blnDetailsSetBioStatus(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction);
// INA: the template the clock asked for is not available.
ReplyReading blnDetailsSendBioNotAvailable(const HandlerContext& context, const ReplyInHand& in,
                                           DetailsDirection direction);
// INV: the user's available templates are not valid.
ReplyReading blnDetailsAvailableBioNotValid(const HandlerContext& context, const ReplyInHand& in,
                                            DetailsDirection direction);
// FIR: how many templates, and of which format, the clock holds for the user.
ReplyReading blnDetailsImageInfo(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction);
// DFT: fetch one template and keep it as a template file.
ReplyReading blnDetailsRetrieveBioImage(const HandlerContext& context, const ReplyInHand& in,
                                        DetailsDirection direction);
// UFD: send one template from its template file, which follows the template's place in the
// payload; fails (no data to send) without a file. The clock's acknowledgement accepts it.
ReplyReading blnDetailsSendBioImage(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction);

// " Received Template (<n> bytes)" for a template of `digits` hex digits; an odd count gives
// a half byte.
QString receivedTemplateText(qsizetype digits);

} // namespace kl::legacy::commands
