/*
 * Handles the three firmware steps of an R7 clock over its REST API. It removes the image the
 * clock holds, streams application.bin from the program folder to it, and posts the image's size
 * and checksum so the clock can check it. Each function sends one request through r7Rest or
 * r7PutFile, sets the call's result text in most outcomes and returns whether the clock took it.
 * Failures are written to the audit log under the function's name, and the upload also logs its
 * start and end times and a block of reply particulars.
 */
#include "devices/r7/r7_firmware.h"

#include <QFileInfo>

#include "base/value_helpers.h"
#include "command_run/run_session.h"
#include "model/clock_record.h"
#include "model/firmware_crc_info.h"
#include "platform/clock.h"
#include "platform/json/json_document.h"
#include "platform/program_folder.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// These are the prefixes of the audit lines each function writes, so its entries can be told
// apart.
const QString DeleteProcedure = u"blnR7DeleteFirmware"_s;
const QString PutProcedure = u"blnR7PutFirmware"_s;
const QString NotifyProcedure = u"blnR7UpdateFirmwareNotification"_s;

// This value is written into the upload's audit lines.
constexpr qint64 ConnectTimeoutMs = 10000;

QString now() {
    return base::strGeneralDateTime(platform::Clock::now());
}

// An answer means the clock refused, so its refusal text is used; no answer gives the no-answer
// text.
QString answerFailure(const R7Reply& reply) {
    return reply.answered ? refusalText(reply) : noAnswerText(reply);
}

// The exchange's particulars after an upload, one audit line each.
void logUploadDetails(R7Call& call, const R7Reply& reply, qint64 imageSize) {
    const QString reason = QString::fromLatin1(reply.reason);
    // This is the share of the image the request body carried. 512 of 2048 bytes logs 25, and an
    // image of size 0 logs 100 instead of dividing by zero.
    const qint64 percent = imageSize > 0 ? reply.bodyBytesSent * 100 / imageSize : 100;
    QString header = QString::fromLatin1(reply.requestHeader).trimmed();
    // The header becomes one line, its lines joined by " | ", so it fits a single audit entry.
    header.remove(u'\r').replace(u'\n', u" | "_s);
    const QList<QPair<QString, QString>> lines{
        {u" - ResponseStatusText "_s, reason},
        {u" - ResponseStatusCode "_s, QString::number(reply.status)},
        {u" - ResponseStatusText "_s, u"%1 %2"_s.arg(reply.status).arg(reason)},
        {u" - ConnectTimeoutMs "_s, QString::number(ConnectTimeoutMs)},
        {u" - LastRequestHeader "_s, header},
        {u" - LastStringResult "_s, QString::fromLatin1(reply.body)},
        {u" - PercentDoneOnSend "_s, QString::number(percent)}};
    for (const auto& [label, value] : lines)
        logR7(call.services.log, PutProcedure + label + value);
}

QString firmwareCrcFor(const model::ClockRecord& clock, const model::FirmwareCrcInfo& crc) {
    // Clocks on these two releases check the image against the older checksum form.
    const bool older =
        clock.FirmwareVersion == u"0.0.4.2"_s || clock.FirmwareVersion == u"0.0.4.3"_s;
    return older ? crc.FileCrcAlt : crc.FileCrc;
}

// An array counts only when it holds an entry, and any object counts even when empty. Any other
// value counts when its text is not empty.
bool validationFailed(const platform::json::JsonReader& answer) {
    const platform::json::JsonReader errors = answer.at(u"ValidationErrors"_s);
    if (errors.isArray())
        return errors.arraySize() > 0;
    return errors.isObject() || !errors.text().isEmpty();
}

} // namespace

bool blnR7DeleteFirmware(R7Call& call) {
    const R7Reply reply = r7Rest(call, "PUT", u"/application.bin"_s, "{}", true);
    // With no answer the failure is logged; a refusal goes only to the result text.
    if (!reply.answered) {
        logR7Failure(call.services.log, DeleteProcedure, reply);
        call.resultText = answerFailure(reply);
        return false;
    }
    if (reply.status != 200 && reply.status != 500) {
        call.resultText = refusalText(reply);
        return false;
    }
    call.resultText = reply.status == 200 ? u"File deleted"_s : u"No file found"_s;
    return true;
}

bool blnR7PutFirmware(R7Call& call) {
    const QString image = platform::programPath(u"application.bin"_s);
    logR7(call.services.log, PutProcedure + u" - Start "_s + now());
    const R7Reply reply = r7PutFile(call, u"/application.bin"_s, image);
    if (!reply.answered) {
        logR7(call.services.log,
              PutProcedure + u" Failed rest.FullRequestStream! - "_s + reply.error);
        // Readability is checked after the failure, so a missing file is reported as such rather
        // than as a transport fault.
        call.resultText = QFileInfo(image).isReadable()
                              ? answerFailure(reply)
                              : u"application.bin could not be read: nothing sent"_s;
        return false;
    }
    logR7(call.services.log, PutProcedure + u" - End "_s + now());
    // The particulars are logged for every answered upload, before the status is judged.
    logUploadDetails(call, reply, QFileInfo(image).size());
    if (reply.status != 200) {
        logR7(call.services.log, PutProcedure + u" Failed rest.ResponseStatusCode! - "_s +
                                     QString::fromLatin1(reply.reason) +
                                     u" (Error Code - %1)"_s.arg(reply.status));
        call.resultText = refusalText(reply);
        return false;
    }
    call.resultText = u"Soft reset in progress"_s;
    return true;
}

bool blnR7UpdateFirmwareNotification(R7Call& call) {
    const model::FirmwareCrcInfo& crc = call.facts.firmwareCrc;
    platform::json::JsonWriter body;
    body.setText(u"MetaName"_s, crc.MetaName);
    body.setText(u"FileName"_s, crc.FileName);
    body.setNumber(u"FileSize"_s, crc.FileSize);
    body.setText(u"FileCRC"_s, firmwareCrcFor(call.session.clock, crc));
    const QByteArray text = body.compactText();
    logR7(call.services.log, NotifyProcedure + u" - Start "_s + now());
    logR7(call.services.log, QString::fromUtf8(text));
    const R7Reply reply = r7Rest(call, "POST", u"/API/Firmware"_s, text, false);
    // The body is parsed only when the clock answered. No answer leaves `answer` empty and takes
    // the failure path.
    const std::optional<platform::json::JsonReader> answer =
        reply.answered ? platform::json::JsonReader::parse(reply.body) : std::nullopt;
    if (!answer || !answer->isObject()) {
        // A copy carries the reason for the log, so the reply itself stays as it came.
        R7Reply failed = reply;
        if (reply.answered)
            failed.error = u"the answer is not a JSON object (status %1)"_s.arg(reply.status);
        logR7Failure(call.services.log, NotifyProcedure, failed);
        return false;
    }
    logR7(call.services.log, NotifyProcedure + u" - End "_s + now());
    if (reply.status == 200) {
        if (validationFailed(*answer)) {
            call.resultText = u"Firmware upload aborted!"_s;
            logR7(call.services.log, NotifyProcedure + QString::fromUtf8(reply.body) + now());
            return false;
        }
        call.resultText = u"Update firmware notification OK"_s;
        return true;
    }
    // A 401 shows the clock's own status text rather than the general refusal text.
    call.resultText = reply.status == 401 ? QString::fromLatin1(reply.reason) : refusalText(reply);
    return false;
}

} // namespace kl::devices::r7
