/*
 * Dispatches legacy commands to the handler their code finds in the table, in two directions.
 * strGetExtraDetails calls the handler Out, with no reply, to build a payload. readReply first
 * reroutes replies that answer an inserted version or daylight-saving request, then calls the
 * handler In, turns its text into a clock line, and emits replyReceived. Both go through
 * callHandler, which adds a report whenever the reading is Failed, including when no handler
 * exists.
 */
#include "legacy/commands/details_dispatch.h"

#include "base/clock_message.h"
#include "base/error_reporter.h"
#include "legacy/commands/handler_support.h"
#include "model/command_code.h"

#include <utility>

namespace kl::legacy::commands {

namespace Command = model::Command;
using legacy::link::InsertedRequest;

DetailsDispatch::DetailsDispatch(const HandlerContext& context, DetailsTable table)
    : m_context(context), m_table(std::move(table)) {}

QString DetailsDispatch::strGetExtraDetails(model::CommandCode command,
                                            const command_run::CommandInputs& inputs,
                                            const QString& clockLabel,
                                            model::ClockFindings& learned, bool* endsRun) {
    legacy::link::CommandInHand inHand;
    inHand.command = command;
    inHand.clockLabel = clockLabel;
    inHand.inputs = inputs;
    const QByteArray noReply;
    legacy::link::IncomingTransfer noTransfer;
    legacy::link::ArchivePlace noArchive;
    const ReplyReading reading =
        callHandler(command, {inHand, QString(), InsertedRequest::None, noReply},
                    DetailsDirection::Out, {noTransfer, noArchive});
    // `learned` is replaced whole by what the builder found, not merged with what the caller held.
    learned = reading.learned;
    if (endsRun)
        *endsRun = reading.verdict.endsRun;
    // A failed builder yields an empty payload even when it set some text.
    if (reading.meaning == ReplyMeaning::Failed)
        return QString();
    return reading.text;
}

ReplyReading DetailsDispatch::readReply(const ReplyInHand& in,
                                        legacy::link::IncomingTransfer& transfer,
                                        legacy::link::ArchivePlace& archive) {
    ReplyReading reading =
        callHandler(routedCommand(in), in, DetailsDirection::In, {transfer, archive});
    // A reply that cannot be read is no success, whatever came before it. The end of a
    // transfer that says nothing yet gets its line once what it ends is done with (a
    // download's EOT, with the save).
    const bool failed = reading.meaning == ReplyMeaning::Failed;
    // markRefused runs after the handler, so a Failed reading never counts as accepted.
    if (failed)
        markRefused(reading);
    // A NACK is the clock's refusal, whatever the handler made of the reply.
    if (isNackReply(in.reply))
        reading.verdict.reasonIfRefused =
            QStringLiteral("the clock refused the command (it answered NACK)");
    QString line;
    // For example, an End reading with no text gets no line; an End with text, or any other
    // non-failed reading, gets the label prefix; a Failed reading always ends with empty text.
    if (!failed && (!reading.text.isEmpty() || reading.meaning != ReplyMeaning::End))
        line = base::clockMessage(in.command.clockLabel, clockTextForLine(reading.text));
    reading.text = line;
    // Emitted for every reply, failed or not.
    emit replyReceived();
    return reading;
}

model::CommandCode DetailsDispatch::routedCommand(const ReplyInHand& in) {
    const model::CommandCode command = in.command.command;
    // Only these command and inserted-request pairs reroute; any other inserted request keeps the
    // command's own handler.
    if ((command == Command::SetRelayEvents && in.inserted == InsertedRequest::VersionForRelay) ||
        (command == Command::UploadEmployees &&
         in.inserted == InsertedRequest::VersionForEmployees))
        return Command::GetVersion;
    if ((command == Command::DownloadNoClear || command == Command::DownloadWithClear) &&
        in.inserted == InsertedRequest::DaylightSavingForDownload)
        return Command::SetDaylightSaving;
    return command;
}

ReplyReading DetailsDispatch::callHandler(model::CommandCode command, const ReplyInHand& in,
                                          DetailsDirection direction, const ExchangeParts& parts) {
    const auto row = m_table.find(command);
    ReplyReading reading =
        row != m_table.end() ? row->second(m_context, in, direction, parts) : reportedFailure({});
    if (reading.meaning != ReplyMeaning::Failed)
        return reading;
    // The handler has reported its own failure, if it had one; this names the consequence.
    const QString problem = QStringLiteral("Formating problem in setting extra command details");
    m_context.services.errors.subReportError(false, QStringLiteral("frmComms"), problem, QString(),
                                             0, problem);
    return reading;
}

} // namespace kl::legacy::commands
