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
    legacy::link::LinkSession& link = context.link;
    if (hasResultWord(reply, "ACK"_L1)) {
        if (texts.setsAvailable)
            link.learned.templateAvailable = 1;
        session.Outcome.accepted = true;
        result = texts.accepted + link.ReplyMnemonic;
        return true;
    }
    result = texts.refused + link.ReplyMnemonic;
    session.Outcome.endsRun = true;
    markRefused(session);
    return true;
}

QString userNumber(const legacy::link::LinkSession& link) {
    return QString::number(link.inputs.templateUserId);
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
        result = userNumber(context.link);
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
    context.link.learned.templateAvailable = 0;
    if (direction == DetailsDirection::Out) {
        result = userNumber(context.link);
        return true;
    }
    return readAcknowledgement(context, session,
                               {u"Bio Image Available - "_s, u"Bio Image not Available -"_s, true},
                               result, reply);
}

bool blnDetailsSetBioStatus(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    link.learned.templateAvailable = 0;
    if (direction == DetailsDirection::Out) {
        const qint32 index = link.inputs.selectedEmployeeIndex;
        if (index < 0 || index >= qint32(context.services.employeeTables.employees().size()))
            return handlerFailure(context.services.errors, u"blnDetailsSetBioStatus"_s,
                                  base::ErrorNumber::SubscriptOutOfRange,
                                  u"Subscript out of range: there is no employee %1"_s.arg(index));
        result = userNumber(link) + u',' +
                 context.services.employeeTables.employees()[size_t(index)].Status;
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
        result = userNumber(context.link);
        return true;
    }
    return readAcknowledgement(
        context, session,
        {u"Available Biometric Image OK - "_s, u"Available Biometric Image failed -"_s, false},
        result, reply);
}

bool blnDetailsImageInfo(const HandlerContext& context, legacy::link::ExchangeSession& session,
                         QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    link.learned.templateAvailable = 0;
    if (direction == DetailsDirection::Out) {
        result = userNumber(link);
        link.learned.templateType = QString();
        return true;
    }
    for (const QString& item : replyPayload(reply).split(u'~')) {
        if (sameText(item, "NACK"_L1)) {
            result = u"Unavailable Biometric Image - "_s + link.ReplyMnemonic;
            markRefused(session);
            continue;
        }
        if (sameText(item, "ANSI378"_L1)) {
            result += u"(ANSI378)"_s;
            link.learned.templateType = u"ANSI378"_s;
            continue;
        }
        const QStringList parts = item.split(u':');
        if (parts.size() != 2 || !base::blnIsNumericText(parts[1]))
            continue;
        result += u"Biometric Images("_s + parts[1] + u") available "_s;
        if (!readFinding(readInteger, parts[1], link.learned.templateCount))
            return handlerFailure(context.services.errors, u"blnDetailsImageInfo"_s,
                                  base::ErrorNumber::Overflow,
                                  u"Overflow: template count "_s + parts[1]);
        link.learned.templateAvailable = 1;
    }
    return true;
}

legacy::link::ReplyMeaning blnDetailsRetrieveBioImage(const HandlerContext& context,
                                                      legacy::link::ExchangeSession& session,
                                                      QString& result, QByteArray& reply,
                                                      DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out) {
        link.learned.templateAvailable = 0;
        result = userNumber(link) + u':' + QString::number(link.inputs.templateIndex + 1);
        return legacy::link::ReplyMeaning::Answer;
    }
    if (isNackReply(reply)) {
        result += u"  Received NACK"_s;
        link.learned.templateAvailable = 0;
        endTemplateTransfer(session);
        markRefused(session);
        return legacy::link::ReplyMeaning::Refusal;
    }
    session.EtpAttempts = 0;
    session.ExchangeDone = true;
    session.DownloadBuffer = replyPayload(reply);
    result += receivedTemplateText(session.DownloadBuffer.size());
    if (!context.services.templateFiles.writeTemplateFile(
            userNumber(link), link.inputs.templateIndex, session.DownloadBuffer)) {
        result += u"  Transmission Fail: Terminated Download"_s;
        endTemplateTransfer(session);
        markRefused(session);
        return legacy::link::ReplyMeaning::Refusal;
    }
    link.learned.templateAvailable = 1;
    // The repeat schedule pushes templates again when this stamp differs from the last push.
    context.services.templateFiles.stampTemplatesChanged();
    return legacy::link::ReplyMeaning::End;
}

bool blnDetailsSendBioImage(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    const QString user = userNumber(link);
    if (direction == DetailsDirection::Out) {
        context.progress.show(base::clockMessage(
            link.ClockLabel, u"Uploading (ID#"_s + user + u") Biometric Template...."_s));
        result = user + u':' + QString::number(link.inputs.templateIndex + 1) + u'-' +
                 QString::number(link.inputs.templateCount);
        // No template, or one that is not the user's own: the clock is sent no frame without
        // the template it stands for.
        const command_run::FamilyServices& services = context.services;
        model::EmployeeRecord employee = services.employeeInTransfer.employee();
        const bool read = device_common::blnReadPacketFromBioFile(
            services.settings, services.keys, services.errors,
            {user, link.inputs.templateType, link.inputs.templateIndex}, employee,
            link.TemplateText);
        services.employeeInTransfer.keepEmployee(std::move(employee));
        if (!read) {
            session.Outcome.endsRun = true;
            return false;
        }
        result += u',' + link.TemplateText;
        return true;
    }
    if (hasResultWord(reply, "ACK"_L1)) {
        link.PollAnswered = true;
        session.Outcome.accepted = true;
        result = u"Sent Biometric Template (ID#"_s + user + u") OK - "_s + link.ReplyMnemonic;
        return true;
    }
    result = u"Sending Biometric Template (ID#"_s + user + u") failed -"_s + link.ReplyMnemonic;
    session.Outcome.endsRun = true;
    markRefused(session);
    return true;
}

} // namespace kl::legacy::commands
