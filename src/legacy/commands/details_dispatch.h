#pragma once

#include <QObject>

#include "legacy/commands/details_handler.h"
#include "legacy/commands/details_table.h"
#include "legacy/link/reply_handlers.h"

namespace kl::legacy::commands {

// Routes a legacy command to its Details handler: for its outgoing payload and for what every
// reply the clock sends means.
class DetailsDispatch final : public QObject, public legacy::link::ReplyHandlers {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailsDispatch)

public:
    // The handlers work with `context` as long as the dispatch runs.
    explicit DetailsDispatch(const HandlerContext& context,
                             DetailsTable table = legacyDetailsTable());

    // The payload of `command`, built from what the program set for it (`inputs`), for the
    // clock whose label the program's lines name last (`clockLabel`); empty, with a report,
    // when the command has no handler or its handler failed. What the builder learned (the
    // upload file is a records file, the template state it cleared) goes to `learned`, for the
    // caller to keep. `endsRun`, when given, tells whether the handler ended the run (a missing
    // or held upload file, a template without its file): no clock may then be sent the command.
    QString strGetExtraDetails(model::CommandCode command, const command_run::CommandInputs& inputs,
                               const QString& clockLabel, model::ClockFindings& learned,
                               bool* endsRun = nullptr);

    // What the handler made of one reply, its text made "Clock # <clockLabel> - " and the
    // handler's text; empty for the end of a transfer whose handler gave no text, or with a
    // report. While the exchange has put a version or daylight-saving request ahead of the
    // command, the reply answers that request and goes to its handler.
    legacy::link::ReplyReading readReply(const ReplyInHand& in,
                                         legacy::link::IncomingTransfer& transfer,
                                         legacy::link::ArchivePlace& archive) override;

signals:
    // Every reply flashes the dashboard's receive lamp, interpreted or not.
    void replyReceived();

private:
    static model::CommandCode routedCommand(const ReplyInHand& in);
    legacy::link::ReplyReading callHandler(model::CommandCode command, const ReplyInHand& in,
                                           DetailsDirection direction, const ExchangeParts& parts);

    const HandlerContext m_context;
    DetailsTable m_table;
};

} // namespace kl::legacy::commands
