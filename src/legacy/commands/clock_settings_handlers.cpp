#include "legacy/commands/clock_settings_handlers.h"

#include <QRegularExpression>

#include "base/dashboard_message_box.h"
#include "legacy/commands/handler_support.h"
#include "platform/text_lines.h"
#include "settings/clock_files.h"
#include "settings/clock_names.h"
#include "settings/upload_file.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

void findSerialNumber(model::ClockFindings& learned, const QString& settingsText) {
    for (const QString& line : settingsText.split(u"\r\n"_s)) {
        const QStringList parts = line.split(u'=');
        if (parts.size() == 2 && sameText(parts[0], "SerialNumber"_L1)) {
            learned.serialNumber = parts[1];
            return;
        }
    }
}

// Settings come as "key=value" fields, one a line; a result word (ACK, NACK, EOT) holds none,
// and nor does a "=" without a key.
bool holdsSettings(const QString& payload) {
    static const QRegularExpression setting(u"(^|[\\r\\n~])[^\\r\\n~=]*[^\\s=~][^\\r\\n~=]*="_s);
    return payload.contains(setting);
}

ReplyReading failSettingsRead(const QString& text, const QString& reason = {}) {
    ReplyReading reading;
    reading.text = text;
    reading.endsExchange = true;
    reading.verdict.accepted = false;
    reading.verdict.reason = reason;
    markRefused(reading);
    return reading;
}

ReplyReading takeWriteReply(const QByteArray& reply, const QString& accepted,
                            const QString& refused) {
    ReplyReading reading;
    reading.verdict.accepted = hasResultWord(reply, "ACK"_L1);
    reading.text = *reading.verdict.accepted ? accepted : refused;
    if (!*reading.verdict.accepted)
        markRefused(reading);
    return reading;
}

} // namespace

ReplyReading blnDetailsClkReadSets(const HandlerContext& context, const ReplyInHand& in,
                                   DetailsDirection direction) {
    if (direction == DetailsDirection::Out)
        return {};
    const QByteArray& reply = in.reply;
    const QString settingsText = replyPayload(reply);
    if (reply.isEmpty())
        return failSettingsRead(u"  Transmission Fail: Terminated Download"_s);
    // The kept file is the last good read, which a later write sends back to the clock: a
    // refusal or any other answer that holds no settings leaves it as it is.
    if (!holdsSettings(settingsText)) {
        // A NACK's reason is the refusal, in the words every legacy command gives it.
        if (isNackReply(reply))
            return failSettingsRead(u"  Clock Set Read Fail"_s);
        const QString noSettings = u"the clock's answer holds no settings"_s;
        return failSettingsRead(u"  Clock Set Read Fail: "_s + noSettings, noSettings);
    }
    if (!context.services.clockFiles.writeClockFile(QString(), QString::fromLatin1(reply))) {
        // Without a kept file another request would only bring the same settings again.
        return failSettingsRead(u"  Clock Set Read Fail: settings file not written"_s);
    }
    ReplyReading reading;
    reading.learned.replyText = settingsText;
    findSerialNumber(reading.learned, settingsText);
    reading.verdict.accepted = true;
    reading.endsExchange = true;
    reading.text = u"  Successful Clock Set Read"_s;
    return reading;
}

ReplyReading blnDetailsClkWriteSets(const HandlerContext&, const ReplyInHand& in,
                                    DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        ReplyReading reading;
        reading.learned.recordsFileMode = false;
        reading.learned.replyText = QString();
        return reading;
    }
    return takeWriteReply(in.reply, u"Clock Set Upload OK"_s, u"Clock Set Upload Fail"_s);
}

ReplyReading blnDetailsClkMenuKeys(const HandlerContext& context, const ReplyInHand& in,
                                   DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        ReplyReading reading;
        reading.text = u"[SECURITY]\rConfigKey="_s + context.services.settings.SettingConfigKey +
                       u"\rBioKey="_s + context.services.settings.SettingBioKey + u'\r';
        // What the write sends is also the clock's reply text the program keeps.
        reading.learned.replyText = reading.text;
        return reading;
    }
    return takeWriteReply(in.reply, u"Clock Set Menu Keys OK"_s, u"Clock Set Menu Keys Fail"_s);
}

bool blnLoadClockSettingsFor(const command_run::FamilyServices& services,
                             const model::ClockRecord& clock, QString& text, QString& failure) {
    text.clear();
    QString address;
    settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure);
    if (address.isEmpty()) {
        return handlerFailure(services.errors, u"blnDetailsClkWriteSets"_s,
                              base::ErrorNumber::TypeMismatch, failure);
    }
    const QString path =
        settings::clockSettingsFolder() + u"/Clock"_s + address.replace(u'.', u'-') + u".ini"_s;
    return blnLoadFileDetailsFromAllFile(services, path, text, failure);
}

bool blnLoadFileDetailsFromAllFile(const command_run::FamilyServices& services, const QString& path,
                                   QString& text, QString& failure) {
    text.clear();
    QStringList lines;
    // The program's own file, written by the settings download: never read through a link,
    // a pipe or another user's file put in its place.
    const platform::TextReadStatus status =
        services.clockFiles.readClockSettingsFile(path, lines, failure);
    if (status == platform::TextReadStatus::Missing) {
        failure = u"No Clock Settings data file was found at "_s + path;
        if (!services.flags.UnattendedMode && !services.settings.RepeatEnabled)
            base::MsgBox(services.flags,
                         u"No Clock Settings data files were found.  The file path it was "
                         u"looking for was :"_s +
                             path,
                         platform::MsgBoxStyle::Information, u"LoadEmployeeFileDetails"_s);
        return false;
    }
    if (status != platform::TextReadStatus::Read)
        return handlerFailure(services.errors, u"blnLoadFileDetailsFromAllFile"_s,
                              base::ErrorNumber::PathFileAccess, failure);
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    return true;
}

} // namespace kl::legacy::commands
