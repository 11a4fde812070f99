#pragma once

#include <QObject>

#include "legacy/commands/details_handler.h"
#include "legacy/commands/details_table.h"
#include "legacy/link/reply_handlers.h"

namespace kl::legacy::commands {

// Routes a legacy command to its Details handler: for its outgoing payload and for the
// result line of every reply the clock sends.
class DetailsDispatch final : public QObject, public link::ReplyHandlers {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailsDispatch)

public:
    explicit DetailsDispatch(app::AppContext& app, DetailsTable table = legacyDetailsTable());

    // The payload of `command`; empty, with a report, when the command has no handler or its
    // handler failed.
    QString strGetExtraDetails(CommandCode command);

    // "Clock # <ClockLabel> - " and the handler's text for one reply, or empty with a report.
    // While the exchange has put a version or daylight-saving request ahead of the command,
    // the reply answers that request and goes to its handler.
    QString strFormatIncomingDetails(CommandCode command, QByteArray& reply,
                                     ExchangeSession& session) override;

signals:
    // Every reply flashes the dashboard's receive lamp, interpreted or not.
    void replyReceived();

private:
    static CommandCode routedCommand(CommandCode command, const ExchangeSession& session);
    ReplyMeaning callHandler(CommandCode command, ExchangeSession& session, QString& result,
                             QByteArray& reply, DetailsDirection direction);

    app::AppContext& m_app;
    DetailsTable m_table;
};

} // namespace kl::legacy::commands
