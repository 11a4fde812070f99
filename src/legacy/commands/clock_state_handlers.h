#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// The Details handlers of the single-request commands that ask a clock for its state or
// change one thing: poll (HYG), set time and date (STD), daylight saving (DLS), version
// (VER), soft reset (RSC), status (STA), remote relay (RRO), firmware upload notice (FUR) and
// change of site and clock number (CSC). Each follows the DetailsHandler contract; all but the
// daylight-saving handler, which answers differently ahead of a download, as plain handlers.

bool blnDetailsHowYouGoing(const HandlerContext& context, legacy::link::ExchangeSession& session,
                           QString& result, QByteArray& reply, DetailsDirection direction);
bool blnDetailsSetDate(const HandlerContext& context, legacy::link::ExchangeSession& session,
                       QString& result, QByteArray& reply, DetailsDirection direction);
legacy::link::ReplyMeaning blnDetailsSetDaySav(const HandlerContext& context,
                                               legacy::link::ExchangeSession& session,
                                               QString& result, QByteArray& reply,
                                               DetailsDirection direction);
bool blnDetailsGetVer(const HandlerContext& context, legacy::link::ExchangeSession& session,
                      QString& result, QByteArray& reply, DetailsDirection direction);
bool blnDetailsResetClock(const HandlerContext& context, legacy::link::ExchangeSession& session,
                          QString& result, QByteArray& reply, DetailsDirection direction);
bool blnDetailsGetStatus(const HandlerContext& context, legacy::link::ExchangeSession& session,
                         QString& result, QByteArray& reply, DetailsDirection direction);
bool blnDetailsActivateRemoteRelay(const HandlerContext& context,
                                   legacy::link::ExchangeSession& session, QString& result,
                                   QByteArray& reply, DetailsDirection direction);
bool blnDetailsFirmwareUpload(const HandlerContext& context, legacy::link::ExchangeSession& session,
                              QString& result, QByteArray& reply, DetailsDirection direction);
bool blnDetailsChangeSiteClock(const HandlerContext& context,
                               legacy::link::ExchangeSession& session, QString& result,
                               QByteArray& reply, DetailsDirection direction);

} // namespace kl::legacy::commands
