/*
 * The Details handlers of the single-request biometric template commands. Each handler is called
 * once to build its request (direction Out) and again to read the clock's reply. The same inputs,
 * templateUserId, templateIndex, templateCount and templateType, serve both calls. Most replies
 * are a plain acknowledgement read by readAcknowledgement. FIR parses '~'-separated items into
 * learned findings, DFT stores the returned template as a template file, and UFD reads that file
 * to build its payload.
 */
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
    // Both texts are prefixes; the request code is appended to whichever one applies.
    QString accepted;
    QString refused;
    // TAR and SBS tell the caller through templateAvailable.
    bool setsAvailable;
};

// A reading passed in keeps its findings. TAR and SBS pass one with templateAvailable 0, so a
// refusal leaves it 0 and only an ACK raises it to 1. Any reply without the ACK word ends the run
// and is marked refused.
ReplyReading readAcknowledgement(const ReplyInHand& in, const Acknowledged& texts,
                                 ReplyReading reading = {}) {
    if (hasResultWord(in.reply, "ACK"_L1)) {
        if (texts.setsAvailable)
            reading.learned.templateAvailable = 1;
        reading.verdict.accepted = true;
        reading.text = texts.accepted + in.requestCode;
        return reading;
    }
    reading.text = texts.refused + in.requestCode;
    reading.verdict.endsRun = true;
    markRefused(reading);
    return reading;
}

// The clock knows the user by the decimal text of templateUserId, e.g. 1234 gives "1234".
QString userNumber(const ReplyInHand& in) {
    return QString::number(in.command.inputs.templateUserId);
}

// Nothing the clock holds is known of until its answer says so.
ReplyReading templateNotYetAvailable() {
    ReplyReading reading;
    reading.learned.templateAvailable = 0;
    return reading;
}

} // namespace

// Two hex digits make one byte: 10 digits give "5" and 7 digits give "3.5". The C locale keeps the
// decimal point a '.' whatever the system locale is.
QString receivedTemplateText(qsizetype digits) {
    const QString bytes = digits % 2 == 0 ? QString::number(digits / 2)
                                          : QLocale::c().toString(double(digits) / 2, 'f', 1);
    return u" Received Template ("_s + bytes + u" bytes)"_s;
}

ReplyReading blnDetailsDeleteBioImage(const HandlerContext&, const ReplyInHand& in,
                                      DetailsDirection direction) {
    // DET's request carries only the user number.
    if (direction == DetailsDirection::Out)
        return textReading(userNumber(in));
    return readAcknowledgement(
        in, {u"Delete biometric Image OK - "_s, u"Delete biometric Image failed -"_s, false});
}

ReplyReading blnDetailsIsTemplateAvalible(const HandlerContext&, const ReplyInHand& in,
                                          DetailsDirection direction) {
    ReplyReading reading = templateNotYetAvailable();
    if (direction == DetailsDirection::Out) {
        reading.text = userNumber(in);
        return reading;
    }
    return readAcknowledgement(in,
                               {u"Bio Image Available - "_s, u"Bio Image not Available -"_s, true},
                               std::move(reading));
}

ReplyReading blnDetailsSetBioStatus(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction) {
    ReplyReading reading = templateNotYetAvailable();
    if (direction == DetailsDirection::Out) {
        const qint32 index = in.command.inputs.selectedEmployeeIndex;
        const auto& employees = context.services.employeeTables.employees();
        // An index outside the employee table is reported as SubscriptOutOfRange and fails the
        // request instead of reading past the table.
        if (index < 0 || index >= qint32(employees.size())) {
            handlerFailure(context.services.errors, u"blnDetailsSetBioStatus"_s,
                           base::ErrorNumber::SubscriptOutOfRange,
                           u"Subscript out of range: there is no employee %1"_s.arg(index));
            return reportedFailure(std::move(reading));
        }
        // The payload is "<user>,<Status>", e.g. "1234," followed by that employee's Status text.
        reading.text = userNumber(in) + u',' + employees[size_t(index)].Status;
        return reading;
    }
    return readAcknowledgement(in,
                               {u"Set Bio Status - "_s, u"Set Bio Status not Available -"_s, true},
                               std::move(reading));
}

ReplyReading blnDetailsSendBioNotAvailable(const HandlerContext&, const ReplyInHand& in,
                                           DetailsDirection direction) {
    // INA's request carries no payload.
    if (direction == DetailsDirection::Out)
        return {};
    return readAcknowledgement(in, {u"Unavailable Biometric Image OK - "_s,
                                    u"Unavailable Biometric Image failed -"_s, false});
}

ReplyReading blnDetailsAvailableBioNotValid(const HandlerContext&, const ReplyInHand& in,
                                            DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return textReading(userNumber(in));
    return readAcknowledgement(
        in, {u"Available Biometric Image OK - "_s, u"Available Biometric Image failed -"_s, false});
}

ReplyReading blnDetailsImageInfo(const HandlerContext& context, const ReplyInHand& in,
                                 DetailsDirection direction) {
    ReplyReading reading = templateNotYetAvailable();
    if (direction == DetailsDirection::Out) {
        reading.text = userNumber(in);
        // The learned template type is set empty with the request, so a format is only learned
        // from the reply's ANSI378 item.
        reading.learned.templateType = QString();
        return reading;
    }
    // The items are read independently, and unknown items are skipped. A NACK replaces the text so
    // far and marks the reading refused, but reading goes on. For example, "ANSI378~1234:3" gives
    // the text "(ANSI378)Biometric Images(3) available ", type ANSI378, count 3 and
    // templateAvailable 1.
    for (const QString& item : replyPayload(in.reply).split(u'~')) {
        if (sameText(item, "NACK"_L1)) {
            reading.text = u"Unavailable Biometric Image - "_s + in.requestCode;
            markRefused(reading);
            continue;
        }
        if (sameText(item, "ANSI378"_L1)) {
            reading.text += u"(ANSI378)"_s;
            reading.learned.templateType = u"ANSI378"_s;
            continue;
        }
        const QStringList parts = item.split(u':');
        if (parts.size() != 2 || !base::blnIsNumericText(parts[1]))
            continue;
        reading.text += u"Biometric Images("_s + parts[1] + u") available "_s;
        // The text is already known to be numeric, so a failed read here means the count does not
        // fit templateCount.
        if (!readFinding(readInteger, parts[1], reading.learned.templateCount)) {
            handlerFailure(context.services.errors, u"blnDetailsImageInfo"_s,
                           base::ErrorNumber::Overflow, u"Overflow: template count "_s + parts[1]);
            return reportedFailure(std::move(reading));
        }
        reading.learned.templateAvailable = 1;
    }
    return reading;
}

// The template comes whole in one reply, which ends the exchange.
ReplyReading blnDetailsRetrieveBioImage(const HandlerContext& context, const ReplyInHand& in,
                                        DetailsDirection direction) {
    const qint16 index = in.command.inputs.templateIndex;
    if (direction == DetailsDirection::Out) {
        ReplyReading reading = templateNotYetAvailable();
        // The clock counts templates from 1: index 0 of user 1234 is requested as "1234:1".
        reading.text = userNumber(in) + u':' + QString::number(index + 1);
        return reading;
    }
    ReplyReading reading;
    // Every reply ends the exchange, whether it is refused, fails to be stored, or is kept.
    reading.endsExchange = true;
    if (isNackReply(in.reply)) {
        reading.text = u"  Received NACK"_s;
        reading.learned.templateAvailable = 0;
        markRefused(reading);
        reading.meaning = ReplyMeaning::Refusal;
        return reading;
    }
    const QString received = replyPayload(in.reply);
    // The size shown is the payload's character count read as hex digits.
    reading.text = receivedTemplateText(received.size());
    // A template that cannot be written is treated like a refusal, with the transmission failure
    // added to the text.
    if (!context.services.templateFiles.writeTemplateFile(userNumber(in), index, received)) {
        reading.text += u"  Transmission Fail: Terminated Download"_s;
        markRefused(reading);
        reading.meaning = ReplyMeaning::Refusal;
        return reading;
    }
    reading.learned.templateAvailable = 1;
    // The repeat schedule pushes templates again when this stamp differs from the last push.
    context.services.templateFiles.stampTemplatesChanged();
    // The reading's meaning is End only once the file is written and the change is stamped.
    reading.meaning = ReplyMeaning::End;
    return reading;
}

ReplyReading blnDetailsSendBioImage(const HandlerContext& context, const ReplyInHand& in,
                                    DetailsDirection direction) {
    const command_run::CommandInputs& inputs = in.command.inputs;
    const QString user = userNumber(in);
    ReplyReading reading;
    if (direction == DetailsDirection::Out) {
        context.progress.show(base::clockMessage(
            in.command.clockLabel, u"Uploading (ID#"_s + user + u") Biometric Template...."_s));
        // No template, or one that is not the user's own: the clock is sent no frame without
        // the template it stands for.
        const command_run::FamilyServices& services = context.services;
        // The employee in transfer is handed to the reader and then kept back whether or not the
        // read succeeded, so whatever the reader left in the record stays with the transfer.
        model::EmployeeRecord employee = services.employeeInTransfer.employee();
        QString templateText;
        const bool read = device_common::blnReadPacketFromBioFile(
            services.settings, services.keys, services.errors,
            {user, inputs.templateType, inputs.templateIndex}, employee, templateText);
        services.employeeInTransfer.keepEmployee(std::move(employee));
        if (!read) {
            // Without a readable template nothing is sent, and the whole run ends.
            reading.verdict.endsRun = true;
            return reportedFailure(std::move(reading));
        }
        // The payload is "<user>:<index+1>-<count>,<template>". For example, the first of two
        // templates of user 1234 goes as "1234:1-2," followed by the template text.
        reading.text = user + u':' + QString::number(inputs.templateIndex + 1) + u'-' +
                       QString::number(inputs.templateCount) + u',' + templateText;
        return reading;
    }
    // Only an ACK accepts the upload. Any other reply ends the run and is marked refused, which
    // the template push counts as a template not sent.
    if (hasResultWord(in.reply, "ACK"_L1)) {
        reading.verdict.accepted = true;
        reading.text = u"Sent Biometric Template (ID#"_s + user + u") OK - "_s + in.requestCode;
        return reading;
    }
    reading.text = u"Sending Biometric Template (ID#"_s + user + u") failed -"_s + in.requestCode;
    reading.verdict.endsRun = true;
    markRefused(reading);
    return reading;
}

} // namespace kl::legacy::commands
