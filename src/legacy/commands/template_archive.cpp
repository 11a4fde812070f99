#include "legacy/commands/template_archive.h"

#include "base/value_helpers.h"
#include "legacy/commands/handler_support.h"
#include "legacy/commands/template_handlers.h"
#include "settings/template_files.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

const QString Handler = u"blnDetailsArchiveNewTemplates"_s;

using legacy::link::ArchivePlace;
using Step = ArchivePlace::Step;

// One reply of the archive, read where the archive stands, which it moves on.
class ArchiveReply {
public:
    ArchiveReply(const HandlerContext& context, const ReplyInHand& in, const ExchangeParts& parts)
        : m_context(context), m_in(in), m_archive(parts.archive), m_transfer(parts.transfer) {}

    ReplyReading read() {
        m_transfer.countReply();
        if (isBlankReply(m_in.reply)) {
            m_reading.text += u"Archive request failed. "_s;
            stayed();
            return m_reading;
        }
        // Only the poll is sent as HYG: its reply starts the machine afresh, whatever state an
        // earlier clock or run left behind.
        if (sameText(m_in.requestCode, "HYG"_L1))
            m_archive.moveTo(Step::Poll);
        bool read = true;
        switch (m_archive.step()) {
        case Step::Poll:
            read = readPoll(replyPayload(m_in.reply));
            break;
        case Step::Count:
            read = readCount(replyPayload(m_in.reply));
            break;
        case Step::Templates:
            readTemplate();
            break;
        case Step::FinalNotice:
            readFinalNotice();
            break;
        }
        if (!read)
            return reportedFailure(std::move(m_reading));
        if (!m_reading.endsExchange)
            limitReached();
        return m_reading;
    }

private:
    // Nothing further for this clock: the exchange sends no further request, and a next clock
    // of the run starts with its poll.
    void endArchive() {
        m_reading.learned.justRegistered = false;
        m_archive.end();
    }

    // The reply left the archive where it was, so the same request goes again; only a few
    // times.
    void stayed() {
        if (m_archive.stayed())
            return;
        m_reading.text += u"  Archive request abandoned"_s;
        m_reading.learned.justRegistered = false;
        m_reading.endsExchange = true;
        markRefused(m_reading);
    }

    bool readPoll(const QString& payload) {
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
                return handlerFailure(m_context.services.errors, Handler,
                                      base::ErrorNumber::TypeMismatch,
                                      u"Type mismatch: registration \""_s + registration + u'"');
            text += u"Template Available ID:"_s + QString::number(user) + u'_' + parts[1];
            m_reading.learned.templateUserId = user;
            m_reading.learned.justRegistered = true;
            m_archive.registration(user, index);
        }
        m_reading.endsExchange = !m_archive.registered();
        m_reading.text = u"Archive Request ("_s + text + u')';
        return true;
    }

    bool readCount(const QString& payload) {
        for (const QString& item : payload.split(u'~')) {
            if (item.isEmpty()) {
                m_archive.noCount();
                continue;
            }
            const QStringList parts = item.split(u':');
            if (parts.size() == 1)
                continue;
            if (parts.size() != 2 || !base::blnIsNumericText(parts[1])) {
                m_archive.noCount();
                continue;
            }
            m_reading.text +=
                u"Biometric Images("_s + parts[1] + u") available - "_s + m_in.requestCode;
            qint16 count = 0;
            if (!readInteger(parts[1], count))
                return handlerFailure(m_context.services.errors, Handler,
                                      base::ErrorNumber::Overflow,
                                      u"Overflow: template count "_s + parts[1]);
            m_archive.counted(count);
        }
        if (m_archive.step() == Step::Count)
            stayed();
        return true;
    }

    void readTemplate() {
        if (isNackReply(m_in.reply)) {
            m_reading.text += u"  Received NACK"_s;
            stayed();
            return;
        }
        const QString received = replyPayload(m_in.reply);
        m_transfer.addCharacters(received.size());
        m_reading.text += receivedTemplateText(received.size());
        // A template that cannot be kept is logged by the writer; the others are still fetched.
        m_context.services.templateFiles.writeTemplateFile(QString::number(m_archive.userId()),
                                                           m_archive.templateIndex(), received);
        m_archive.templateKept();
    }

    void readFinalNotice() {
        if (hasResultWord(m_in.reply, "ACK"_L1)) {
            // The user's templates are kept: a new poll looks for the next registration.
            m_reading.learned.justRegistered = false;
            m_archive.moveTo(Step::Poll);
            return;
        }
        endArchive();
        markRefused(m_reading);
    }

    // Which of the archive's bounds the exchange has gone past, or nothing.
    QString passedBound() const {
        if (m_transfer.blocks() > MaxArchiveReplies)
            return QString::number(MaxArchiveReplies) + u" blocks"_s;
        if (m_transfer.characters() > MaxArchiveCharacters)
            return QString::number(MaxArchiveCharacters) + u" characters"_s;
        if (m_transfer.pastDeadline())
            return u"time"_s;
        return {};
    }

    // A clock that keeps reporting new registrations, or sends templates without end, is held
    // to the archive's bounds.
    void limitReached() {
        const QString why = passedBound();
        if (why.isEmpty())
            return;
        m_reading.text += u"  Archive Limit Reached ("_s + why + u"): Terminated Archive"_s;
        endArchive();
        m_reading.endsExchange = true;
        markRefused(m_reading);
    }

    const HandlerContext& m_context;
    const ReplyInHand& m_in;
    ArchivePlace& m_archive;
    legacy::link::IncomingTransfer& m_transfer;
    ReplyReading m_reading;
};

} // namespace

ReplyReading blnDetailsArchiveNewTemplates(const HandlerContext& context, const ReplyInHand& in,
                                           DetailsDirection direction, const ExchangeParts& parts) {
    if (direction == DetailsDirection::Out) {
        ReplyReading reading;
        reading.learned.justRegistered = false;
        reading.learned.templateUserId = 0;
        return reading;
    }
    return ArchiveReply(context, in, parts).read();
}

} // namespace kl::legacy::commands
