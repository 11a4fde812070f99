#include "legacy/commands/template_handlers.h"

#include <QLocale>

#include "base/clock_message.h"
#include "base/value_helpers.h"
#include "device_common/template_file_reader.h"
#include "legacy/commands/handler_support.h"
#include "platform/clock.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

// A single request answered "ACK" or refused; a refusal ends the run.
struct Acknowledged {
    QString accepted;
    QString refused;
    // TAR and SBS tell the caller through TemplateAvailable.
    bool setsAvailable;
};

bool readAcknowledgement(const HandlerContext& context, ExchangeSession& session,
                         const Acknowledged& texts, QString& result, const QByteArray& reply) {
    model::CommsRunState& run = context.run;
    if (hasResultWord(reply, "ACK"_L1)) {
        if (texts.setsAvailable)
            run.TemplateAvailable = 1;
        session.Outcome.accepted = true;
        result = texts.accepted + run.ReplyMnemonic;
        return true;
    }
    result = texts.refused + run.ReplyMnemonic;
    session.Outcome.endsRun = true;
    markRefused(session);
    return true;
}

QString userNumber(const model::CommsRunState& run) {
    return QString::number(run.TemplateUserId);
}

void endTemplateTransfer(legacy::link::ExchangeSession& session) {
    session.ExchangeDone = true;
    session.EtpAttempts = 0;
    session.DownloadBlockCount = 0;
    session.DownloadBuffer.clear();
}

} // namespace

QString receivedTemplateText(qsizetype digits) {
    const QString bytes = digits % 2 == 0 ? QString::number(digits / 2)
                                          : QLocale::c().toString(double(digits) / 2, 'f', 1);
    return u" Received Template ("_s + bytes + u" bytes)"_s;
}

bool blnDetailsDeleteBioImage(const HandlerContext& context, legacy::link::ExchangeSession& session,
                              QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        result = userNumber(context.run);
        return true;
    }
    return readAcknowledgement(
        context, session,
        {u"Delete biometric Image OK - "_s, u"Delete biometric Image failed -"_s, false}, result,
        reply);
}

bool blnDetailsIsTemplateAvalible(const HandlerContext& context,
                                  legacy::link::ExchangeSession& session, QString& result,
                                  QByteArray& reply, DetailsDirection direction) {
    context.run.TemplateAvailable = 0;
    if (direction == DetailsDirection::Out) {
        result = userNumber(context.run);
        return true;
    }
    return readAcknowledgement(context, session,
                               {u"Bio Image Available - "_s, u"Bio Image not Available -"_s, true},
                               result, reply);
}

bool blnDetailsSetBioStatus(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction) {
    model::CommsRunState& run = context.run;
    run.TemplateAvailable = 0;
    if (direction == DetailsDirection::Out) {
        const qint32 index = run.SelectedEmployeeIndex;
        if (index < 0 || index >= qint32(context.services.data.employeeTable().size()))
            return handlerFailure(context.services.errors, u"blnDetailsSetBioStatus"_s,
                                  base::ErrorNumber::SubscriptOutOfRange,
                                  u"Subscript out of range: there is no employee %1"_s.arg(index));
        result =
            userNumber(run) + u',' + context.services.data.employeeTable()[size_t(index)].Status;
        return true;
    }
    return readAcknowledgement(context, session,
                               {u"Set Bio Status - "_s, u"Set Bio Status not Available -"_s, true},
                               result, reply);
}

bool blnDetailsSendBioNotAvailable(const HandlerContext& context,
                                   legacy::link::ExchangeSession& session, QString& result,
                                   QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return true;
    return readAcknowledgement(
        context, session,
        {u"Unavailable Biometric Image OK - "_s, u"Unavailable Biometric Image failed -"_s, false},
        result, reply);
}

bool blnDetailsAvailableBioNotValid(const HandlerContext& context,
                                    legacy::link::ExchangeSession& session, QString& result,
                                    QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        result = userNumber(context.run);
        return true;
    }
    return readAcknowledgement(
        context, session,
        {u"Available Biometric Image OK - "_s, u"Available Biometric Image failed -"_s, false},
        result, reply);
}

bool blnDetailsImageInfo(const HandlerContext& context, legacy::link::ExchangeSession& session,
                         QString& result, QByteArray& reply, DetailsDirection direction) {
    model::CommsRunState& run = context.run;
    run.TemplateAvailable = 0;
    if (direction == DetailsDirection::Out) {
        result = userNumber(run);
        run.TemplateType.clear();
        return true;
    }
    for (const QString& item : replyPayload(reply).split(u'~')) {
        if (sameText(item, "NACK"_L1)) {
            result = u"Unavailable Biometric Image - "_s + run.ReplyMnemonic;
            markRefused(session);
            continue;
        }
        if (sameText(item, "ANSI378"_L1)) {
            result += u"(ANSI378)"_s;
            run.TemplateType = u"ANSI378"_s;
            continue;
        }
        const QStringList parts = item.split(u':');
        if (parts.size() != 2 || !base::blnIsNumericText(parts[1]))
            continue;
        result += u"Biometric Images("_s + parts[1] + u") available "_s;
        if (!readInteger(parts[1], run.TemplateCount))
            return handlerFailure(context.services.errors, u"blnDetailsImageInfo"_s,
                                  base::ErrorNumber::Overflow,
                                  u"Overflow: template count "_s + parts[1]);
        run.TemplateAvailable = 1;
    }
    return true;
}

legacy::link::ReplyMeaning blnDetailsRetrieveBioImage(const HandlerContext& context,
                                                      legacy::link::ExchangeSession& session,
                                                      QString& result, QByteArray& reply,
                                                      DetailsDirection direction) {
    model::CommsRunState& run = context.run;
    if (direction == DetailsDirection::Out) {
        run.TemplateAvailable = 0;
        result = userNumber(run) + u':' + QString::number(run.TemplateIndex + 1);
        return legacy::link::ReplyMeaning::Answer;
    }
    if (isNackReply(reply)) {
        result += u"  Received NACK"_s;
        run.TemplateAvailable = 0;
        endTemplateTransfer(session);
        markRefused(session);
        return legacy::link::ReplyMeaning::Refusal;
    }
    session.EtpAttempts = 0;
    session.ExchangeDone = true;
    session.DownloadBuffer = replyPayload(reply);
    result += receivedTemplateText(session.DownloadBuffer.size());
    if (!context.services.data.writeTemplateFile(userNumber(run), run.TemplateIndex,
                                                 session.DownloadBuffer)) {
        result += u"  Transmission Fail: Terminated Download"_s;
        endTemplateTransfer(session);
        markRefused(session);
        return legacy::link::ReplyMeaning::Refusal;
    }
    run.TemplateAvailable = 1;
    // The repeat schedule pushes templates again when this stamp differs from the last push.
    context.services.data.stampTemplatesChanged();
    return legacy::link::ReplyMeaning::End;
}

bool blnDetailsSendBioImage(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction) {
    model::CommsRunState& run = context.run;
    const QString user = userNumber(run);
    if (direction == DetailsDirection::Out) {
        context.progress.show(base::clockMessage(
            run.ClockLabel, u"Uploading (ID#"_s + user + u") Biometric Template...."_s));
        result = user + u':' + QString::number(run.TemplateIndex + 1) + u'-' +
                 QString::number(run.TemplateCount);
        // No template, or one that is not the user's own: the clock is sent no frame without
        // the template it stands for.
        const command_run::FamilyServices& services = context.services;
        if (!device_common::blnReadPacketFromBioFile(
                services.settings, services.keys, services.errors,
                {user, run.TemplateType, run.TemplateIndex}, services.data.currentEmployee(),
                run.TemplateText)) {
            session.Outcome.endsRun = true;
            return false;
        }
        result += u',' + run.TemplateText;
        return true;
    }
    if (hasResultWord(reply, "ACK"_L1)) {
        run.PollAnswered = true;
        session.Outcome.accepted = true;
        result = u"Sent Biometric Template (ID#"_s + user + u") OK - "_s + run.ReplyMnemonic;
        return true;
    }
    result = u"Sending Biometric Template (ID#"_s + user + u") failed -"_s + run.ReplyMnemonic;
    session.Outcome.endsRun = true;
    markRefused(session);
    return true;
}

} // namespace kl::legacy::commands
