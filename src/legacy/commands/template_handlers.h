#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// The Details handlers of the single-request biometric template commands. The user, the
// template index and count are the run's TemplateUserId, TemplateIndex and TemplateCount,
// set by the caller before the run; a refusal ends the run (the handler says so in the
// session's outcome).

// DET: delete the user's templates on the clock.
bool blnDetailsDeleteBioImage(const HandlerContext& context, legacy::link::ExchangeSession& session,
                              QString& result, QByteArray& reply, DetailsDirection direction);
// TAR: does the clock hold the user's templates (TemplateAvailable)?
bool blnDetailsIsTemplateAvalible(const HandlerContext& context,
                                  legacy::link::ExchangeSession& session, QString& result,
                                  QByteArray& reply, DetailsDirection direction);
// SBS: the biometric status of the employee at SelectedEmployeeIndex.
bool blnDetailsSetBioStatus(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction);
// INA: the template the clock asked for is not available.
bool blnDetailsSendBioNotAvailable(const HandlerContext& context,
                                   legacy::link::ExchangeSession& session, QString& result,
                                   QByteArray& reply, DetailsDirection direction);
// INV: the user's available templates are not valid.
bool blnDetailsAvailableBioNotValid(const HandlerContext& context,
                                    legacy::link::ExchangeSession& session, QString& result,
                                    QByteArray& reply, DetailsDirection direction);
// FIR: how many templates, and of which format, the clock holds for the user.
bool blnDetailsImageInfo(const HandlerContext& context, legacy::link::ExchangeSession& session,
                         QString& result, QByteArray& reply, DetailsDirection direction);
// DFT: fetch one template and keep it as a template file.
legacy::link::ReplyMeaning blnDetailsRetrieveBioImage(const HandlerContext& context,
                                                      legacy::link::ExchangeSession& session,
                                                      QString& result, QByteArray& reply,
                                                      DetailsDirection direction);
// UFD: send one template from its template file; fails (no data to send) without a file.
bool blnDetailsSendBioImage(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction);

// " Received Template (<n> bytes)" for a template of `digits` hex digits; an odd count gives
// a half byte.
QString receivedTemplateText(qsizetype digits);

} // namespace kl::legacy::commands
