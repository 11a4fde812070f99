#include "legacy/commands/clock_settings_handlers.h"

#include "base/dashboard_message_box.h"
#include "legacy/commands/handler_support.h"
#include "platform/text_lines.h"
#include "settings/clock_files.h"
#include "settings/clock_names.h"
#include "settings/upload_file.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

void findSerialNumber(legacy::link::LinkSession& link, const QString& settingsText) {
    for (const QString& line : settingsText.split(u"\r\n"_s)) {
        const QStringList parts = line.split(u'=');
        if (parts.size() == 2 && sameText(parts[0], "SerialNumber"_L1)) {
            link.learned.serialNumber = parts[1];
            return;
        }
    }
}

// What a settings write sends is also the clock's reply text the program keeps.
void setSettingsText(legacy::link::LinkSession& link, const QString& text) {
    link.ClockSettingsText = text;
    link.learned.replyText = text;
}

// Settings come as "key=value" fields; a result word (ACK, NACK, EOT) holds none.
bool holdsSettings(const QString& payload) {
    return payload.contains(u'=');
}

void failSettingsRead(ExchangeSession& session, QString& result, const QString& text) {
    result += text;
    session.ExchangeDone = true;
    session.Outcome.accepted = false;
    markRefused(session);
}

void takeWriteReply(ExchangeSession& session, QString& result, const QByteArray& reply,
                    const QString& accepted, const QString& refused) {
    if (hasResultWord(reply, "ACK"_L1)) {
        session.Outcome.accepted = true;
        result = accepted;
        return;
    }
    session.Outcome.accepted = false;
    result = refused;
    markRefused(session);
}

} // namespace

bool blnDetailsClkReadSets(const HandlerContext& context, legacy::link::ExchangeSession& session,
                           QString& result, QByteArray& reply, DetailsDirection direction) {
    legacy::link::LinkSession& link = context.link;
    if (direction == DetailsDirection::Out)
        return true;
    const QString settingsText = replyPayload(reply);
    if (reply.isEmpty()) {
        failSettingsRead(session, result, u"  Transmission Fail: Terminated Download"_s);
        return true;
    }
    // The kept file is the last good read, which a later write sends back to the clock: a
    // refusal or any other answer that holds no settings leaves it as it is.
    if (!holdsSettings(settingsText)) {
        // A NACK's reason is the refusal, in the words every legacy command gives it.
        QString text = u"  Clock Set Read Fail"_s;
        if (!isNackReply(reply)) {
            const QString noSettings = u"the clock's answer holds no settings"_s;
            session.Outcome.reason = noSettings;
            text += u": "_s + noSettings;
        }
        failSettingsRead(session, result, text);
        return true;
    }
    if (!context.services.clockFiles.writeClockFile(QString(), QString::fromLatin1(reply))) {
        // Without a kept file another request would only bring the same settings again.
        failSettingsRead(session, result, u"  Clock Set Read Fail: settings file not written"_s);
        return true;
    }
    link.learned.replyText = settingsText;
    findSerialNumber(link, settingsText);
    session.Outcome.accepted = true;
    session.ExchangeDone = true;
    result += u"  Successful Clock Set Read"_s;
    return true;
}

bool blnDetailsClkWriteSets(const HandlerContext& context, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        context.link.learned.recordsFileMode = false;
        setSettingsText(context.link, QString());
        return true;
    }
    takeWriteReply(session, result, reply, u"Clock Set Upload OK"_s, u"Clock Set Upload Fail"_s);
    return true;
}

bool blnDetailsClkMenuKeys(const HandlerContext& context, legacy::link::ExchangeSession& session,
                           QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        result = u"[SECURITY]\rConfigKey="_s + context.services.settings.SettingConfigKey +
                 u"\rBioKey="_s + context.services.settings.SettingBioKey + u'\r';
        setSettingsText(context.link, result);
        return true;
    }
    takeWriteReply(session, result, reply, u"Clock Set Menu Keys OK"_s,
                   u"Clock Set Menu Keys Fail"_s);
    return true;
}

bool blnLoadClockSettingsFor(const command_run::FamilyServices& services,
                             legacy::link::LinkSession& link, const model::ClockRecord& clock,
                             QString& failure) {
    setSettingsText(link, QString());
    QString address;
    settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure);
    if (address.isEmpty()) {
        return handlerFailure(services.errors, u"blnDetailsClkWriteSets"_s,
                              base::ErrorNumber::TypeMismatch, failure);
    }
    const QString path =
        settings::clockSettingsFolder() + u"/Clock"_s + address.replace(u'.', u'-') + u".ini"_s;
    return blnLoadFileDetailsFromAllFile(services, link, path, failure);
}

bool blnLoadFileDetailsFromAllFile(const command_run::FamilyServices& services,
                                   legacy::link::LinkSession& link, const QString& path,
                                   QString& failure) {
    setSettingsText(link, QString());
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
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    setSettingsText(link, text);
    return true;
}

} // namespace kl::legacy::commands
