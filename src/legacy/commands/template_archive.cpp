#include "legacy/commands/template_archive.h"

#include "base/value_helpers.h"
#include "legacy/commands/handler_support.h"
#include "legacy/commands/template_handlers.h"
#include "settings/template_files.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

const QString Handler = u"blnDetailsArchiveNewTemplates"_s;

using Step = legacy::link::ArchivePlace::Step;

// Nothing further for this clock: the exchange sends no further request, and a next clock
// of the run starts with its poll.
void endArchive(legacy::link::LinkSession& link) {
    link.learned.justRegistered = false;
    link.archive.end();
}

// The reply left the archive where it was, so the same request goes again; only a few times.
void stayed(const HandlerContext& context, ExchangeSession& session, QString& result) {
    legacy::link::LinkSession& link = context.link;
    if (link.archive.stayed())
        return;
    result += u"  Archive request abandoned"_s;
    link.learned.justRegistered = false;
    session.ExchangeDone = true;
    markRefused(session);
}

bool readPoll(const HandlerContext& context, legacy::link::ExchangeSession& session,
              QString& result, const QString& payload) {
    legacy::link::LinkSession& link = context.link;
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
        qint32 user = 0;
        qint16 index = 0;
        if (!readLong(parts[0], user) || !readFirstDigit(parts[1], index))
            return handlerFailure(context.services.errors, Handler, base::ErrorNumber::TypeMismatch,
                                  u"Type mismatch: registration \""_s + registration + u'"');
        text += u"Template Available ID:"_s + QString::number(user) + u'_' + parts[1];
        link.learned.templateUserId = user;
        link.learned.justRegistered = true;
        link.archive.registration(user, index);
    }
    session.ExchangeDone = !link.archive.registered();
    result = u"Archive Request ("_s + text + u')';
    return true;
}

bool readCount(const HandlerContext& context, legacy::link::ExchangeSession& session,
               QString& result, const QString& payload) {
    legacy::link::LinkSession& link = context.link;
    for (const QString& item : payload.split(u'~')) {
        if (item.isEmpty()) {
            link.archive.noCount();
            continue;
        }
        const QStringList parts = item.split(u':');
        if (parts.size() == 1)
            continue;
        if (parts.size() != 2 || !base::blnIsNumericText(parts[1])) {
            link.archive.noCount();
            continue;
        }
        result += u"Biometric Images("_s + parts[1] + u") available - "_s + link.ReplyMnemonic;
        qint16 count = 0;
        if (!readInteger(parts[1], count))
            return handlerFailure(context.services.errors, Handler, base::ErrorNumber::Overflow,
                                  u"Overflow: template count "_s + parts[1]);
        link.archive.counted(count);
    }
    if (link.archive.step() == Step::Count)
        stayed(context, session, result);
    return true;
}

void readTemplate(const HandlerContext& context, legacy::link::ExchangeSession& session,
                  QString& result, const QByteArray& reply) {
    legacy::link::LinkSession& link = context.link;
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
    context.services.templateFiles.writeTemplateFile(QString::number(link.archive.userId()),
                                                     link.archive.templateIndex(),
                                                     session.DownloadBuffer);
    link.archive.templateKept();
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
    legacy::link::LinkSession& link = context.link;
    const QString why = passedBound(session);
    if (why.isEmpty())
        return false;
    result += u"  Archive Limit Reached ("_s + why + u"): Terminated Archive"_s;
    endArchive(link);
    session.ExchangeDone = true;
    markRefused(session);
    return true;
}

void readFinalNotice(const HandlerContext& context, ExchangeSession& session,
                     const QByteArray& reply) {
    if (hasResultWord(reply, "ACK"_L1)) {
        // The user's templates are kept: a new poll looks for the next registration.
        context.link.learned.justRegistered = false;
        context.link.archive.moveTo(Step::Poll);
        return;
    }
    endArchive(context.link);
    markRefused(session);
}

} // namespace

legacy::link::ReplyMeaning blnDetailsArchiveNewTemplates(const HandlerContext& context,
                                                         legacy::link::ExchangeSession& session,
                                                         QString& result, QByteArray& reply,
                                                         DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out) {
        link.archive.begin();
        link.learned.justRegistered = false;
        link.learned.templateUserId = 0;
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
    if (sameText(link.ReplyMnemonic, "HYG"_L1))
        link.archive.moveTo(Step::Poll);
    bool read = true;
    switch (link.archive.step()) {
    case Step::Poll:
        read = readPoll(context, session, result, replyPayload(reply));
        break;
    case Step::Count:
        read = readCount(context, session, result, replyPayload(reply));
        break;
    case Step::Templates:
        readTemplate(context, session, result, reply);
        break;
    case Step::FinalNotice:
        readFinalNotice(context, session, reply);
        break;
    }
    if (!read)
        return legacy::link::ReplyMeaning::Failed;
    if (!session.ExchangeDone)
        limitReached(context, session, result);
    return legacy::link::ReplyMeaning::Answer;
}

} // namespace kl::legacy::commands
