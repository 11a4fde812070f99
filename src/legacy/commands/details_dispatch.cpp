#include "legacy/commands/details_dispatch.h"

#include "base/clock_message.h"
#include "legacy/commands/handler_support.h"
#include "model/command_code.h"
#include "state/app_context.h"

namespace kl::legacy::commands {

namespace Command = legacy::link::Command;

DetailsDispatch::DetailsDispatch(app::AppContext& app, DetailsTable table)
    : m_app(app), m_table(std::move(table)) {}

QString DetailsDispatch::strGetExtraDetails(CommandCode command) {
    QString payload;
    QByteArray noReply;
    if (!callHandler(command, payload, noReply, DetailsDirection::Out))
        return QString();
    return payload;
}

QString DetailsDispatch::strFormatIncomingDetails(CommandCode command, QByteArray& reply) {
    QString text;
    QString line;
    // A reply that cannot be read is no success, whatever came before it.
    if (callHandler(routedCommand(command), text, reply, DetailsDirection::In))
        line = app::clockMessage(m_app.run.ClockLabel, clockTextForLine(text));
    else
        markRefused(m_app);
    emit replyReceived();
    return line;
}

CommandCode DetailsDispatch::routedCommand(CommandCode command) const {
    const comms::CommsRunState& run = m_app.run;
    if ((command == Command::SetRelayEvents && run.InsertedVerForRelay) ||
        (command == Command::UploadEmployees && run.InsertedVerForEmployees))
        return Command::GetVersion;
    if ((command == Command::DownloadNoClear || command == Command::DownloadWithClear) &&
        run.InsertedDlsForDownload)
        return Command::SetDaylightSaving;
    return command;
}

bool DetailsDispatch::callHandler(CommandCode command, QString& result, QByteArray& reply,
                                  DetailsDirection direction) {
    const auto row = m_table.find(command);
    if (row != m_table.end() && row->second(m_app, result, reply, direction))
        return true;
    // The handler has reported its own failure, if it had one; this names the consequence.
    const QString problem = QStringLiteral("Formating problem in setting extra command details");
    m_app.reporter.subReportError(false, QStringLiteral("frmComms"), problem, QString(), 0,
                                  problem);
    return false;
}

} // namespace kl::legacy::commands
