#include "legacy/commands/clock_state_handlers.h"

#include "base/value_helpers.h"
#include "legacy/commands/handler_support.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

const QString TransmissionFail = u"  Transmission Fail: Terminated Download"_s;

// A clock that will not carry a read out answers NACK in place of what was asked for: a
// refusal to say as such, not a reply to take apart.
bool refusedRead(ReplyReading& reading, const QByteArray& reply) {
    if (!isNackReply(reply))
        return false;
    reading.text += u"  Received NACK"_s;
    markRefused(reading);
    return true;
}

// Why a reply other than ACK or NACK did not carry a command out, in the clock's words cut
// to a readable length.
QString notAcknowledgedReason(const QByteArray& reply) {
    constexpr qsizetype Shown = 40;
    const QString payload = clockTextForLine(replyPayload(reply));
    if (payload.isEmpty())
        return u"the clock answered with nothing where its ACK belongs"_s;
    const QString shown = payload.size() > Shown ? payload.left(Shown) + u"..."_s : payload;
    return u"the clock answered \"%1\" where its ACK belongs"_s.arg(shown);
}

// Why a poll reply that holds none of the items a poll answers with is no answer to it.
QString notPollAnswerReason(const QByteArray& reply) {
    constexpr qsizetype Shown = 40;
    const QString payload = clockTextForLine(replyPayload(reply));
    if (payload.isEmpty())
        return u"the clock answered the poll with nothing: no acknowledgement and no template "
               u"format"_s;
    const QString shown = payload.size() > Shown ? payload.left(Shown) + u"..."_s : payload;
    return u"the clock answered the poll with \"%1\": no acknowledgement and no template "
           u"format"_s.arg(shown);
}

void clearPendingFlags(model::ClockFindings& learned) {
    learned.templateRequired = false;
    learned.clockingsPending = false;
    learned.justRegistered = false;
}

// One poll reply: the items separated by "~", each examined by every check in turn, with what
// the command knew before it (the template request an earlier poll found).
class PollReply {
public:
    PollReply(const HandlerContext& context, model::ClockFindings& learned, QString& text)
        : m_context(context), m_learned(learned), m_text(text) {}

    bool read(const QString& item) {
        m_answered = m_answered || sameText(item, "ACK"_L1) || sameText(item, "NACK"_L1) ||
                     sameText(item, "DLC"_L1) || startsWithTag(item, "TPF"_L1) ||
                     startsWithTag(item, "UFD"_L1) || startsWithTag(item, "WJR"_L1) ||
                     startsWithTag(item, "UPS"_L1);
        if (sameText(item, "NACK"_L1)) {
            clearPendingFlags(m_learned);
            m_text = u"NOT SUPPORTED"_s;
        }
        if (sameText(item, "ACK"_L1)) {
            clearPendingFlags(m_learned);
            append(u"TCD Idle"_s);
        }
        if (startsWithTag(item, "TPF"_L1))
            m_learned.templateType = item.mid(4);
        if (sameText(item, "DLC"_L1)) {
            m_learned.clockingsPending = true;
            append(u"User Record(s) Available"_s);
        }
        if (startsWithTag(item, "UFD"_L1) && !readTemplateRequest(item.mid(4)))
            return false;
        if (!m_learned.templateRequired.value_or(false) && startsWithTag(item, "WJR"_L1) &&
            !readRegistration(item.mid(4)))
            return false;
        if (startsWithTag(item, "UPS"_L1))
            append(item.mid(4) == u"0"_s ? u"UPS Alarm: No Mains, Battery Low"_s
                                         : u"UPS Alarm: No Mains"_s);
        return true;
    }

    // Whether an item was one a poll answers with: a reply of none (another code, nothing)
    // is no answer to the poll.
    bool answered() const { return m_answered; }

private:
    void append(const QString& text) {
        if (!m_text.isEmpty())
            m_text += u", "_s;
        m_text += text;
    }

    QString withTemplateType() const {
        // What this reply has told of the type so far.
        const QString type = m_learned.templateType.value_or(QString());
        return type.isEmpty() ? QString() : u' ' + type;
    }

    bool readTemplateRequest(const QString& user) {
        append(u"Template Request ID:"_s + user + withTemplateType());
        if (!readFinding(readLong, user, m_learned.templateUserId))
            return fail(u"Type mismatch: template request user \""_s + user + u'"');
        m_learned.templateRequired = true;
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
        if (!readFinding(readLong, parts[0], m_learned.templateUserId) ||
            !readFinding(readFirstDigit, parts[1], m_learned.templateIndex))
            return fail(u"Type mismatch: registration \""_s + registration + u'"');
        m_learned.justRegistered = true;
        return true;
    }

    bool fail(const QString& description) {
        return handlerFailure(m_context.services.errors, u"blnDetailsHowYouGoing"_s,
                              base::ErrorNumber::TypeMismatch, description);
    }

    const HandlerContext& m_context;
    model::ClockFindings& m_learned;
    QString& m_text;
    bool m_answered = false;
};

// The clock acknowledged (ACK) or not: what the handler says either way, and an
// acknowledgement accepts the command.
ReplyReading acknowledgedOrRefused(const QByteArray& reply, const QString& accepted,
                                   const QString& refused) {
    ReplyReading reading;
    if (hasResultWord(reply, "ACK"_L1)) {
        reading.verdict.accepted = true;
        reading.text = accepted;
        return reading;
    }
    reading.verdict.accepted = false;
    reading.text = refused;
    markRefused(reading);
    return reading;
}

} // namespace

// An answered poll always tells the clock's template format, if only that it has none: the
// template push reads the format from it.
ReplyReading blnDetailsHowYouGoing(const HandlerContext& context, const ReplyInHand& in,
                                   DetailsDirection direction) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out) {
        clearPendingFlags(reading.learned);
        reading.learned.templateType = QString();
        return reading;
    }
    if (isBlankReply(in.reply)) {
        reading.text = u"Poll request failed. "_s;
        return reading;
    }
    reading.verdict.carriedOut = true;
    reading.learned.templateType = QString();
    QString text;
    PollReply poll(context, reading.learned, text);
    for (const QString& item : replyPayload(in.reply).split(u'~')) {
        if (!poll.read(item))
            return reportedFailure(std::move(reading));
    }
    reading.text = u"Poll Request ("_s + text + u')';
    if (!poll.answered()) {
        reading.verdict.carriedOut = false;
        reading.verdict.reason = notPollAnswerReason(in.reply);
    }
    return reading;
}

ReplyReading blnDetailsSetDate(const HandlerContext&, const ReplyInHand& in,
                               DetailsDirection direction) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out)
        return reading;
    // The clock's time and date fill at most these characters; a shorter payload lets the
    // window run on into the frame's end.
    const QString window = QString::fromLatin1(in.reply.mid(19, 19));
    const QStringList fields = window.isEmpty() ? QStringList() : window.split(u'~');
    if (!window.isEmpty())
        reading.text = u"Time is "_s + fields[0];
    if (fields.size() < 2) {
        reading.text += u"Time & Date has not been set. "_s;
        markRefused(reading);
        return reading;
    }
    reading.verdict.accepted = true;
    reading.text += u"   Date is "_s + fields[1];
    return reading;
}

ReplyReading blnDetailsSetDaySav(const HandlerContext&, const ReplyInHand& in,
                                 DetailsDirection direction) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out)
        return reading;
    if (hasResultWord(in.reply, "ACK"_L1)) {
        reading.text = u" Day light saving has been set. "_s;
        reading.meaning = ReplyMeaning::Ack;
        return reading;
    }
    reading.text = u" Day light saving has not been set. "_s;
    // Put ahead of a download, the request is the download's helper: whether the clockings
    // came is the download's own outcome.
    if (in.inserted != legacy::link::InsertedRequest::DaylightSavingForDownload)
        markRefused(reading);
    reading.meaning = ReplyMeaning::Refusal;
    return reading;
}

ReplyReading blnDetailsGetVer(const HandlerContext& context, const ReplyInHand& in,
                              DetailsDirection direction) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out)
        return reading;
    if (in.reply.isEmpty()) {
        reading.text = TransmissionFail;
        markRefused(reading);
        return reading;
    }
    if (refusedRead(reading, in.reply))
        return reading;
    const QString payload = replyPayload(in.reply);
    reading.learned.firmwareVersion = payload;
    const QStringList fields = payload.split(u'~');
    if (fields.size() < 2 || fields[0].size() < 4 || fields[1].size() < 4) {
        handlerFailure(context.services.errors, u"blnDetailsGetVer"_s,
                       base::ErrorNumber::TypeMismatch,
                       u"Invalid version reply \""_s + payload + u'"');
        return reportedFailure(std::move(reading));
    }
    const QString version = fields[0].mid(4);
    const QString date = fields[1].mid(4);
    // A blank value is no value: the clock told nothing of its version.
    if (version.trimmed().isEmpty() || date.trimmed().isEmpty()) {
        reading.learned.firmwareVersion.reset();
        markRefused(reading);
        reading.verdict.reason =
            u"the clock's version answer \"%1\" holds no version or no date"_s.arg(
                clockTextForLine(payload));
        return reading;
    }
    reading.firmwareVersion = version;
    reading.text = u"FWV is "_s + version + u"   Ver Date is "_s + date.right(2) + u'-' +
                   date.mid(4, 2) + u'-' + date.left(4);
    if (fields.size() == 3)
        reading.text += u' ' + fields[2];
    else if (fields.size() == 4)
        reading.text += u' ' + fields[2] + u' ' + fields[3];
    reading.verdict.accepted = true;
    return reading;
}

ReplyReading blnDetailsResetClock(const HandlerContext&, const ReplyInHand& in,
                                  DetailsDirection direction) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out)
        return reading;
    if (hasResultWord(in.reply, "ACK"_L1)) {
        reading.text = u"Now Reset"_s;
        return reading;
    }
    reading.text = u"Reset Problem ans was "_s + QString::fromLatin1(in.reply);
    markRefused(reading);
    return reading;
}

ReplyReading blnDetailsGetStatus(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction) {
    ReplyReading reading;
    reading.learned.mainsFailed = false;
    if (direction == DetailsDirection::Out)
        return reading;
    if (isBlankReply(in.reply)) {
        reading.text = u"Status request failed. "_s;
        markRefused(reading);
        return reading;
    }
    if (refusedRead(reading, in.reply))
        return reading;
    // An ACK where the status belongs is no refusal, and no status either.
    if (hasResultWord(in.reply, "ACK"_L1)) {
        reading.text = u"Status request failed. "_s;
        markRefused(reading);
        reading.verdict.reason = u"the clock answered ACK where its status belongs"_s;
        return reading;
    }
    reading.verdict.accepted = true;
    const QString payload = replyPayload(in.reply);
    const QStringList fields = payload.split(u'~');
    if (fields.size() < 2) {
        handlerFailure(context.services.errors, u"blnDetailsGetStatus"_s,
                       base::ErrorNumber::SubscriptOutOfRange,
                       u"Status reply without fields \""_s + payload + u'"');
        return reportedFailure(std::move(reading));
    }
    const QString third = fields.value(2);
    reading.text = fields[0] + u' ' + fields[1] + u' ' + third + u' ' + fields.value(3);
    if (sameText(third, "MAINS FAIL"_L1))
        reading.learned.mainsFailed = true;
    return reading;
}

ReplyReading blnDetailsActivateRemoteRelay(const HandlerContext& context, const ReplyInHand& in,
                                           DetailsDirection direction) {
    ReplyReading reading;
    if (direction == DetailsDirection::Out) {
        // The period is the relay's on-time in seconds; channel 0 leaves the clock's own relay.
        reading.text = context.services.settings.RemoteRelayPeriodInMin;
        qint32 channel = 0;
        if (readLong(context.services.settings.RemoteRelayChannel, channel) && channel != 0)
            reading.text += u',' + context.services.settings.RemoteRelayChannel;
        return reading;
    }
    const QString failed = u"Activate Remote Relay FAILED! - "_s + in.requestCode;
    if (in.reply.isEmpty()) {
        reading.text = failed;
        markRefused(reading);
    } else if (hasResultWord(in.reply, "ACK"_L1)) {
        reading.text = u"Activate Remote Relay OK - "_s + in.requestCode;
        reading.verdict.accepted = true;
    } else if (isNackReply(in.reply)) {
        reading.text = failed;
        markRefused(reading);
    } else {
        // Only an ACK says the relay was switched: any other answer gives no result text, and
        // the command was not carried out.
        markRefused(reading);
        reading.verdict.reason = notAcknowledgedReason(in.reply);
    }
    return reading;
}

ReplyReading blnDetailsFirmwareUpload(const HandlerContext&, const ReplyInHand& in,
                                      DetailsDirection direction) {
    const bool starting = in.command.inputs.firmwareUploadStart;
    if (direction == DetailsDirection::Out)
        return textReading(starting ? u"1"_s : u"0"_s);
    return acknowledgedOrRefused(
        in.reply, starting ? u"Firmware Upload Initiated"_s : u"Firmware Upload Completed"_s,
        u"Firmware Problem (Possible in Use) "_s + QString::fromLatin1(in.reply));
}

ReplyReading blnDetailsChangeSiteClock(const HandlerContext&, const ReplyInHand& in,
                                       DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return textReading(in.command.inputs.newSiteClock);
    ReplyReading reading =
        acknowledgedOrRefused(in.reply, u"Set New Site.Clock - "_s + in.requestCode,
                              u"Set New Site.Clock not Available -"_s + in.requestCode);
    reading.verdict.endsRun = !*reading.verdict.accepted;
    return reading;
}

} // namespace kl::legacy::commands
