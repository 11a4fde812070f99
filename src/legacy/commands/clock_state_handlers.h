#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// The Details handlers of the single-request commands that ask a clock for its state or
// change one thing: poll (HYG), set time and date (STD), daylight saving (DLS), version
// (VER), soft reset (RSC), status (STA), remote relay (RRO), firmware upload notice (FUR) and
// change of site and clock number (CSC). Each follows the DetailsHandler contract as a plain
// handler; the daylight-saving handler answers differently ahead of a download.

ReplyReading blnDetailsHowYouGoing(const HandlerContext& context, const ReplyInHand& in,
                                   DetailsDirection direction);
ReplyReading blnDetailsSetDate(const HandlerContext& context, const ReplyInHand& in,
                               DetailsDirection direction);
ReplyReading blnDetailsSetDaySav(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction);
// Ahead of an upload, the version the reply gives decides the upload's form.
ReplyReading blnDetailsGetVer(const HandlerContext& context, const ReplyInHand& in,
                              DetailsDirection direction);
ReplyReading blnDetailsResetClock(const HandlerContext& context, const ReplyInHand& in,
                                  DetailsDirection direction);
ReplyReading blnDetailsGetStatus(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction);
ReplyReading blnDetailsActivateRemoteRelay(const HandlerContext& context, const ReplyInHand& in,
                                           DetailsDirection direction);
ReplyReading blnDetailsFirmwareUpload(const HandlerContext& context, const ReplyInHand& in,
                                      DetailsDirection direction);
ReplyReading blnDetailsChangeSiteClock(const HandlerContext& context, const ReplyInHand& in,
                                       DetailsDirection direction);

} // namespace kl::legacy::commands
