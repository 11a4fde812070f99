#include "legacy/commands/clock_state_handlers.h"

#include "base/value_helpers.h"
#include "legacy/commands/handler_support.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

const QString TransmissionFail = u"  Transmission Fail: Terminated Download"_s;

// A clock that will not carry a read out answers NACK in place of what was asked for: a
// refusal to say as such, not a reply to take apart.
bool refusedRead(legacy::link::ExchangeSession& session, QString& result, const QByteArray& reply) {
    if (!isNackReply(reply))
        return false;
    result += u"  Received NACK"_s;
    markRefused(session);
    return true;
}

void clearPendingFlags(legacy::link::LinkSession& link) {
    link.learned.templateRequired = false;
    link.learned.clockingsPending = false;
    link.learned.justRegistered = false;
}

// One poll reply: the items separated by "~", each examined by every check in turn.
class PollReply {
public:
    PollReply(const HandlerContext& context, QString& text)
        : m_context(context), m_link(context.link), m_text(text) {}

    bool read(const QString& item) {
        if (sameText(item, "NACK"_L1)) {
            clearPendingFlags(m_link);
            m_text = u"NOT SUPPORTED"_s;
        }
        if (sameText(item, "ACK"_L1)) {
            clearPendingFlags(m_link);
            append(u"TCD Idle"_s);
        }
        if (startsWithTag(item, "TPF"_L1))
            m_link.learned.templateType = item.mid(4);
        if (sameText(item, "DLC"_L1)) {
            m_link.learned.clockingsPending = true;
            append(u"User Record(s) Available"_s);
        }
        if (startsWithTag(item, "UFD"_L1) && !readTemplateRequest(item.mid(4)))
            return false;
        if (!m_link.learned.templateRequired.value_or(false) && startsWithTag(item, "WJR"_L1) &&
            !readRegistration(item.mid(4)))
            return false;
        if (startsWithTag(item, "UPS"_L1))
            append(item.mid(4) == u"0"_s ? u"UPS Alarm: No Mains, Battery Low"_s
                                         : u"UPS Alarm: No Mains"_s);
        return true;
    }

private:
    void append(const QString& text) {
        if (!m_text.isEmpty())
            m_text += u", "_s;
        m_text += text;
    }

    QString withTemplateType() const {
        // What this reply has told of the type so far.
        const QString type = m_link.learned.templateType.value_or(QString());
        return type.isEmpty() ? QString() : u' ' + type;
    }

    bool readTemplateRequest(const QString& user) {
        append(u"Template Request ID:"_s + user + withTemplateType());
        if (!readFinding(readLong, user, m_link.learned.templateUserId))
            return fail(u"Type mismatch: template request user \""_s + user + u'"');
        m_link.learned.templateRequired = true;
        return true;
    }

    bool readRegistration(const QString& registration) {
        if (!m_text.isEmpty())
            m_text += u", "_s;
        const QStringList parts = registration.split(u':');
        if (parts.size() != 2) {
            m_text += u"Template Error ID:"_s + registration;
            return true;
        }
        if (!base::blnIsNumericText(parts[0]))
            return true;
        m_text += u"Template Available ID:"_s + parts[0] + u'_' + parts[1] + withTemplateType();
        if (!readFinding(readLong, parts[0], m_link.learned.templateUserId) ||
            !readFinding(readFirstDigit, parts[1], m_link.learned.templateIndex))
            return fail(u"Type mismatch: registration \""_s + registration + u'"');
        m_link.learned.justRegistered = true;
        return true;
    }

    bool fail(const QString& description) {
        return handlerFailure(m_context.services.errors, u"blnDetailsHowYouGoing"_s,
                              base::ErrorNumber::TypeMismatch, description);
    }

    const HandlerContext& m_context;
    legacy::link::LinkSession& m_link;
    QString& m_text;
};

} // namespace

bool blnDetailsHowYouGoing(const HandlerContext& context, legacy::link::ExchangeSession& session,
                           QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out) {
        clearPendingFlags(link);
        link.learned.templateType = QString();
        return true;
    }
    if (isBlankReply(reply)) {
        result = u"Poll request failed. "_s;
        return true;
    }
    session.Outcome.carriedOut = true;
    link.learned.templateType = QString();
    QString text;
    PollReply poll(context, text);
    for (const QString& item : replyPayload(reply).split(u'~')) {
        if (!poll.read(item))
            return false;
    }
    link.PollAnswered = true;
    result = u"Poll Request ("_s + text + u')';
    return true;
}

bool blnDetailsSetDate(const HandlerContext&, legacy::link::ExchangeSession& session,
                       QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return true;
    // The clock's time and date fill at most these characters; a shorter payload lets the
    // window run on into the frame's end.
    const QString window = QString::fromLatin1(reply.mid(19, 19));
    const QStringList fields = window.isEmpty() ? QStringList() : window.split(u'~');
    if (!window.isEmpty())
        result = u"Time is "_s + fields[0];
    if (fields.size() < 2) {
        result += u"Time & Date has not been set. "_s;
        markRefused(session);
        return true;
    }
    session.Outcome.accepted = true;
    result += u"   Date is "_s + fields[1];
    return true;
}

legacy::link::ReplyMeaning blnDetailsSetDaySav(const HandlerContext&,
                                               legacy::link::ExchangeSession& session,
                                               QString& result, QByteArray& reply,
                                               DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return legacy::link::ReplyMeaning::Answer;
    if (hasResultWord(reply, "ACK"_L1)) {
        result += u" Day light saving has been set. "_s;
        return legacy::link::ReplyMeaning::Ack;
    }
    result += u" Day light saving has not been set. "_s;
    // Put ahead of a download, the request is the download's helper: whether the clockings
    // came is the download's own outcome.
    if (!session.InsertedDlsForDownload)
        markRefused(session);
    return legacy::link::ReplyMeaning::Refusal;
}

bool blnDetailsGetVer(const HandlerContext& context, legacy::link::ExchangeSession& session,
                      QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out)
        return true;
    if (reply.isEmpty()) {
        result += TransmissionFail;
        markRefused(session);
        return true;
    }
    if (refusedRead(session, result, reply))
        return true;
    const QString payload = replyPayload(reply);
    link.learned.firmwareVersion = payload;
    const QStringList fields = payload.split(u'~');
    if (fields.size() < 2 || fields[0].size() < 4 || fields[1].size() < 4)
        return handlerFailure(context.services.errors, u"blnDetailsGetVer"_s,
                              base::ErrorNumber::TypeMismatch,
                              u"Invalid version reply \""_s + payload + u'"');
    const QString version = fields[0].mid(4);
    const QString date = fields[1].mid(4);
    link.LegacyFirmwareVersion = version;
    result = u"FWV is "_s + version + u"   Ver Date is "_s + date.right(2) + u'-' + date.mid(4, 2) +
             u'-' + date.left(4);
    if (fields.size() == 3)
        result += u' ' + fields[2];
    else if (fields.size() == 4)
        result += u' ' + fields[2] + u' ' + fields[3];
    session.Outcome.accepted = true;
    return true;
}

bool blnDetailsResetClock(const HandlerContext&, legacy::link::ExchangeSession& session,
                          QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return true;
    if (hasResultWord(reply, "ACK"_L1)) {
        result = u"Now Reset"_s;
        return true;
    }
    result = u"Reset Problem ans was "_s + QString::fromLatin1(reply);
    markRefused(session);
    return true;
}

bool blnDetailsGetStatus(const HandlerContext& context, legacy::link::ExchangeSession& session,
                         QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    link.learned.mainsFailed = false;
    if (direction == DetailsDirection::Out)
        return true;
    if (isBlankReply(reply)) {
        result += u"Status request failed. "_s;
        markRefused(session);
        return true;
    }
    if (refusedRead(session, result, reply))
        return true;
    // An ACK where the status belongs is no refusal, and no status either.
    if (hasResultWord(reply, "ACK"_L1)) {
        result += u"Status request failed. "_s;
        markRefused(session);
        session.Outcome.reason = u"the clock answered ACK where its status belongs"_s;
        return true;
    }
    session.Outcome.accepted = true;
    const QString payload = replyPayload(reply);
    const QStringList fields = payload.split(u'~');
    if (fields.size() < 2)
        return handlerFailure(context.services.errors, u"blnDetailsGetStatus"_s,
                              base::ErrorNumber::SubscriptOutOfRange,
                              u"Status reply without fields \""_s + payload + u'"');
    const QString third = fields.value(2);
    result = fields[0] + u' ' + fields[1] + u' ' + third + u' ' + fields.value(3);
    if (sameText(third, "MAINS FAIL"_L1))
        link.learned.mainsFailed = true;
    return true;
}

bool blnDetailsActivateRemoteRelay(const HandlerContext& context,
                                   legacy::link::ExchangeSession& session, QString& result,
                                   QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out) {
        // The period is the relay's on-time in seconds; channel 0 leaves the clock's own relay.
        result = context.services.settings.RemoteRelayPeriodInMin;
        qint32 channel = 0;
        if (readLong(context.services.settings.RemoteRelayChannel, channel) && channel != 0)
            result += u',' + context.services.settings.RemoteRelayChannel;
        return true;
    }
    const QString failed = u"Activate Remote Relay FAILED! - "_s + link.ReplyMnemonic;
    if (reply.isEmpty()) {
        result = failed;
        markRefused(session);
    } else if (hasResultWord(reply, "ACK"_L1)) {
        result = u"Activate Remote Relay OK - "_s + link.ReplyMnemonic;
        session.Outcome.accepted = true;
    } else if (isNackReply(reply)) {
        result = failed;
        markRefused(session);
    }
    return true;
}

bool blnDetailsFirmwareUpload(const HandlerContext& context, legacy::link::ExchangeSession& session,
                              QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out) {
        result = link.inputs.firmwareUploadStart ? u"1"_s : u"0"_s;
        return true;
    }
    if (hasResultWord(reply, "ACK"_L1)) {
        session.Outcome.accepted = true;
        result = link.inputs.firmwareUploadStart ? u"Firmware Upload Initiated"_s
                                                 : u"Firmware Upload Completed"_s;
        return true;
    }
    session.Outcome.accepted = false;
    result = u"Firmware Problem (Possible in Use) "_s + QString::fromLatin1(reply);
    markRefused(session);
    return true;
}

bool blnDetailsChangeSiteClock(const HandlerContext& context,
                               legacy::link::ExchangeSession& session, QString& result,
                               QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out) {
        result = link.inputs.newSiteClock;
        return true;
    }
    if (hasResultWord(reply, "ACK"_L1)) {
        session.Outcome.accepted = true;
        result = u"Set New Site.Clock - "_s + link.ReplyMnemonic;
        return true;
    }
    session.Outcome.accepted = false;
    result = u"Set New Site.Clock not Available -"_s + link.ReplyMnemonic;
    session.Outcome.endsRun = true;
    markRefused(session);
    return true;
}

} // namespace kl::legacy::commands
