#include "legacy/commands/details_dispatch.h"

#include "base/clock_message.h"
#include "base/error_reporter.h"
#include "legacy/commands/handler_support.h"
#include "model/command_code.h"

#include <utility>

namespace kl::legacy::commands {

namespace Command = model::Command;

DetailsDispatch::DetailsDispatch(const HandlerContext& context, DetailsTable table)
    : m_context(context), m_table(std::move(table)) {}

QString DetailsDispatch::strGetExtraDetails(model::CommandCode command,
                                            const command_run::CommandInputs& inputs,
                                            model::ClockFindings& learned, bool* endsRun) {
    m_context.link.inputs = inputs;
    m_context.link.learned = {};
    QString payload;
    QByteArray noReply;
    legacy::link::ExchangeSession noExchange;
    const legacy::link::ReplyMeaning meaning =
        callHandler(command, noExchange, payload, noReply, DetailsDirection::Out);
    learned = m_context.link.learned;
    if (endsRun)
        *endsRun = noExchange.Outcome.endsRun;
    if (meaning == legacy::link::ReplyMeaning::Failed)
        return QString();
    return payload;
}

QString DetailsDispatch::strFormatIncomingDetails(model::CommandCode command, QByteArray& reply,
                                                  legacy::link::ExchangeSession& session) {
    QString text;
    QString line;
    session.LastReply =
        callHandler(routedCommand(command, session), session, text, reply, DetailsDirection::In);
    // A reply that cannot be read is no success, whatever came before it. The end of a
    // transfer that says nothing yet gets its line once what it ends is done with (a
    // download's EOT, with the save).
    const bool failed = session.LastReply == legacy::link::ReplyMeaning::Failed;
    if (failed)
        markRefused(session);
    // A NACK is the clock's refusal, whatever the handler made of the reply.
    if (isNackReply(reply) && !session.Outcome.carriedOut && session.Outcome.reason.isEmpty())
        session.Outcome.reason = QStringLiteral("the clock refused the command (it answered NACK)");
    if (!failed && (!text.isEmpty() || session.LastReply != legacy::link::ReplyMeaning::End))
        line = base::clockMessage(m_context.link.ClockLabel, clockTextForLine(text));
    emit replyReceived();
    return line;
}

model::CommandCode DetailsDispatch::routedCommand(model::CommandCode command,
                                                  const legacy::link::ExchangeSession& session) {
    if ((command == Command::SetRelayEvents && session.InsertedVerForRelay) ||
        (command == Command::UploadEmployees && session.InsertedVerForEmployees))
        return Command::GetVersion;
    if ((command == Command::DownloadNoClear || command == Command::DownloadWithClear) &&
        session.InsertedDlsForDownload)
        return Command::SetDaylightSaving;
    return command;
}

legacy::link::ReplyMeaning DetailsDispatch::callHandler(model::CommandCode command,
                                                        legacy::link::ExchangeSession& session,
                                                        QString& result, QByteArray& reply,
                                                        DetailsDirection direction) {
    const auto row = m_table.find(command);
    if (row != m_table.end()) {
        const legacy::link::ReplyMeaning meaning =
            row->second(m_context, session, result, reply, direction);
        if (meaning != legacy::link::ReplyMeaning::Failed)
            return meaning;
    }
    // The handler has reported its own failure, if it had one; this names the consequence.
    const QString problem = QStringLiteral("Formating problem in setting extra command details");
    m_context.services.errors.subReportError(false, QStringLiteral("frmComms"), problem, QString(),
                                             0, problem);
    return legacy::link::ReplyMeaning::Failed;
}

} // namespace kl::legacy::commands
