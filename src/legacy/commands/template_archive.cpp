#include "legacy/commands/template_archive.h"

#include "base/value_helpers.h"
#include "legacy/commands/handler_support.h"
#include "legacy/commands/template_handlers.h"
#include "settings/template_files.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

const QString Handler = u"blnDetailsArchiveNewTemplates"_s;

enum ArchiveStep : qint32 { Poll = 1, Count = 2, Templates = 3, FinalNotice = 4 };

// Nothing further for this clock: the exchange sends no further request, and a next clock
// of the run starts with its poll.
void endArchive(model::CommsRunState& run) {
    run.JustRegisteredPending = false;
    run.ArchiveState = Poll;
    run.ArchiveRepeats = 0;
}

void moveTo(model::CommsRunState& run, qint32 state) {
    run.ArchiveState = state;
    run.ArchiveRepeats = 0;
}

// The reply left the archive where it was, so the same request goes again; only a few times.
void stayed(const HandlerContext& context, ExchangeSession& session, QString& result) {
    model::CommsRunState& run = context.run;
    if (++run.ArchiveRepeats < MaxArchiveRepeats)
        return;
    result += u"  Archive request abandoned"_s;
    endArchive(run);
    session.ExchangeDone = true;
    markRefused(session);
}

bool readPoll(const HandlerContext& context, legacy::link::ExchangeSession& session,
              QString& result, const QString& payload) {
    model::CommsRunState& run = context.run;
    QString text;
    for (const QString& item : payload.split(u'~')) {
        if (sameText(item, "NACK"_L1)) {
            text = u"NOT SUPPORTED"_s;
            continue;
        }
        if (!startsWithTag(item, "WJR"_L1))
            continue;
        const QString registration = item.mid(4);
        if (!text.isEmpty())
            text += u", "_s;
        const QStringList parts = registration.split(u':');
        if (parts.size() != 2) {
            text += u"Template Error ID:"_s + registration;
            continue;
        }
        if (!readLong(parts[0], run.TemplateUserId) ||
            !readFirstDigit(parts[1], session.ArchiveTemplateIndex))
            return handlerFailure(context.services.errors, Handler, base::ErrorNumber::TypeMismatch,
                                  u"Type mismatch: registration \""_s + registration + u'"');
        text += u"Template Available ID:"_s + QString::number(run.TemplateUserId) + u'_' + parts[1];
        run.JustRegisteredPending = true;
        moveTo(run, Count);
    }
    session.ExchangeDone = !run.JustRegisteredPending;
    result = u"Archive Request ("_s + text + u')';
    return true;
}

bool readCount(const HandlerContext& context, legacy::link::ExchangeSession& session,
               QString& result, const QString& payload) {
    model::CommsRunState& run = context.run;
    for (const QString& item : payload.split(u'~')) {
        if (item.isEmpty()) {
            session.ArchiveTemplateCount = 0;
            continue;
        }
        const QStringList parts = item.split(u':');
        if (parts.size() == 1)
            continue;
        if (parts.size() != 2 || !base::blnIsNumericText(parts[1])) {
            session.ArchiveTemplateCount = 0;
            continue;
        }
        result += u"Biometric Images("_s + parts[1] + u") available - "_s + run.ReplyMnemonic;
        if (!readInteger(parts[1], session.ArchiveTemplateCount))
            return handlerFailure(context.services.errors, Handler, base::ErrorNumber::Overflow,
                                  u"Overflow: template count "_s + parts[1]);
        session.ArchiveTemplateIndex = 0;
        moveTo(run, Templates);
    }
    if (run.ArchiveState == Count)
        stayed(context, session, result);
    return true;
}

void readTemplate(const HandlerContext& context, legacy::link::ExchangeSession& session,
                  QString& result, const QByteArray& reply) {
    model::CommsRunState& run = context.run;
    if (isNackReply(reply)) {
        result += u"  Received NACK"_s;
        session.DownloadBuffer.clear();
        stayed(context, session, result);
        return;
    }
    session.DownloadBuffer = replyPayload(reply);
    session.DownloadCharacters += session.DownloadBuffer.size();
    result += receivedTemplateText(session.DownloadBuffer.size());
    // A template that cannot be kept is logged by the writer; the others are still fetched.
    context.services.data.writeTemplateFile(QString::number(run.TemplateUserId),
                                            session.ArchiveTemplateIndex, session.DownloadBuffer);
    ++session.ArchiveTemplateIndex;
    run.ArchiveRepeats = 0;
    if (session.ArchiveTemplateIndex >= session.ArchiveTemplateCount)
        moveTo(run, FinalNotice);
}

// Which of the archive's bounds the exchange has gone past, or nothing.
QString passedBound(const legacy::link::ExchangeSession& session) {
    if (session.DownloadBlockCount > MaxArchiveReplies)
        return QString::number(MaxArchiveReplies) + u" blocks"_s;
    if (session.DownloadCharacters > MaxArchiveCharacters)
        return QString::number(MaxArchiveCharacters) + u" characters"_s;
    if (session.pastDeadline())
        return u"time"_s;
    return {};
}

// A clock that keeps reporting new registrations, or sends templates without end, is held to
// the archive's bounds.
bool limitReached(const HandlerContext& context, legacy::link::ExchangeSession& session,
                  QString& result) {
    model::CommsRunState& run = context.run;
    const QString why = passedBound(session);
    if (why.isEmpty())
        return false;
    result += u"  Archive Limit Reached ("_s + why + u"): Terminated Archive"_s;
    endArchive(run);
    session.ExchangeDone = true;
    markRefused(session);
    return true;
}

void readFinalNotice(const HandlerContext& context, ExchangeSession& session,
                     const QByteArray& reply) {
    if (hasResultWord(reply, "ACK"_L1)) {
        moveTo(context.run, Poll);
        return;
    }
    endArchive(context.run);
    markRefused(session);
}

} // namespace

legacy::link::ReplyMeaning blnDetailsArchiveNewTemplates(const HandlerContext& context,
                                                         legacy::link::ExchangeSession& session,
                                                         QString& result, QByteArray& reply,
                                                         DetailsDirection direction) {
    model::CommsRunState& run = context.run;
    if (direction == DetailsDirection::Out) {
        run.ArchivePending = true;
        run.JustRegisteredPending = false;
        run.TemplateUserId = 0;
        moveTo(run, Poll);
        return legacy::link::ReplyMeaning::Answer;
    }
    ++session.DownloadBlockCount;
    if (isBlankReply(reply)) {
        result += u"Archive request failed. "_s;
        stayed(context, session, result);
        return legacy::link::ReplyMeaning::Answer;
    }
    // Only the poll is sent as HYG: its reply starts the machine afresh, whatever state an
    // earlier clock or run left behind.
    if (sameText(run.ReplyMnemonic, "HYG"_L1))
        moveTo(run, Poll);
    bool read = true;
    switch (run.ArchiveState) {
    case Poll:
        read = readPoll(context, session, result, replyPayload(reply));
        break;
    case Count:
        read = readCount(context, session, result, replyPayload(reply));
        break;
    case Templates:
        readTemplate(context, session, result, reply);
        break;
    case FinalNotice:
        readFinalNotice(context, session, reply);
        break;
    default:
        break;
    }
    if (!read)
        return legacy::link::ReplyMeaning::Failed;
    if (!session.ExchangeDone)
        limitReached(context, session, result);
    return legacy::link::ReplyMeaning::Answer;
}

} // namespace kl::legacy::commands
