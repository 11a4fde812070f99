#include "legacy/commands/clock_settings_handlers.h"

#include "base/dashboard_message_box.h"
#include "legacy/commands/handler_support.h"
#include "platform/text_lines.h"
#include "settings/clock_files.h"
#include "settings/clock_names.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

void findSerialNumber(model::CommsRunState& run) {
    for (const QString& line : run.ClockReplyText.split(u"\r\n"_s)) {
        const QStringList parts = line.split(u'=');
        if (parts.size() == 2 && sameText(parts[0], "SerialNumber"_L1)) {
            run.TestSerialNumber = parts[1];
            return;
        }
    }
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

bool blnDetailsClkReadSets(state::AppContext& app, legacy::link::ExchangeSession& session,
                           QString& result, QByteArray& reply, DetailsDirection direction) {
    model::CommsRunState& run = app.run;
    if (direction == DetailsDirection::Out)
        return true;
    if (reply.isEmpty() ||
        !settings::blnWriteClockFile(app, QString(), QString::fromLatin1(reply))) {
        // Without a kept file another request would only bring the same settings again.
        result += reply.isEmpty() ? u"  Transmission Fail: Terminated Download"_s
                                  : u"  Clock Set Read Fail: settings file not written"_s;
        session.ExchangeDone = true;
        session.Outcome.accepted = false;
        markRefused(session);
        return true;
    }
    run.ClockReplyText = replyPayload(reply);
    findSerialNumber(run);
    session.Outcome.accepted = true;
    session.ExchangeDone = true;
    result += u"  Successful Clock Set Read"_s;
    return true;
}

bool blnDetailsClkWriteSets(state::AppContext& app, legacy::link::ExchangeSession& session,
                            QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        app.run.RecordsFileMode = false;
        app.run.ClockReplyText.clear();
        return true;
    }
    takeWriteReply(session, result, reply, u"Clock Set Upload OK"_s, u"Clock Set Upload Fail"_s);
    return true;
}

bool blnDetailsClkMenuKeys(state::AppContext& app, legacy::link::ExchangeSession& session,
                           QString& result, QByteArray& reply, DetailsDirection direction) {
    if (direction == DetailsDirection::Out) {
        result = u"[SECURITY]\rConfigKey="_s + app.settings.SettingConfigKey + u"\rBioKey="_s +
                 app.settings.SettingBioKey + u'\r';
        app.run.ClockReplyText = result;
        return true;
    }
    takeWriteReply(session, result, reply, u"Clock Set Menu Keys OK"_s,
                   u"Clock Set Menu Keys Fail"_s);
    return true;
}

bool blnLoadClockSettingsFor(state::AppContext& app, qint32 clockIndex, QString& failure) {
    app.run.ClockReplyText.clear();
    QString address;
    if (!model::isClockIndex(app.ClockTable, clockIndex)) {
        failure = u"Subscript out of range: there is no clock %1"_s.arg(clockIndex);
    } else {
        const model::ClockRecord& clock = app.ClockTable[size_t(clockIndex)];
        settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure);
    }
    if (address.isEmpty()) {
        return handlerFailure(app.reporter, u"blnDetailsClkWriteSets"_s,
                              base::ErrorNumber::TypeMismatch, failure);
    }
    const QString path =
        settings::clockSettingsFolder() + u"/Clock"_s + address.replace(u'.', u'-') + u".ini"_s;
    return blnLoadFileDetailsFromAllFile(app, path, failure);
}

bool blnLoadFileDetailsFromAllFile(state::AppContext& app, const QString& path, QString& failure) {
    model::CommsRunState& run = app.run;
    app.FileLoadError = 0;
    run.ClockReplyText.clear();
    QStringList lines;
    // The program's own file, written by the settings download: never read through a link,
    // a pipe or another user's file put in its place.
    const platform::TextReadStatus status = path.isEmpty()
                                                ? platform::TextReadStatus::Missing
                                                : platform::readLatin1Lines(path, lines, failure);
    if (status == platform::TextReadStatus::Missing) {
        failure = u"No Clock Settings data file was found at "_s + path;
        if (!app.flags.UnattendedMode && !app.settings.RepeatEnabled)
            base::MsgBox(app.flags,
                         u"No Clock Settings data files were found.  The file path it was "
                         u"looking for was :"_s +
                             path,
                         platform::MsgBoxStyle::Information, u"LoadEmployeeFileDetails"_s);
        return false;
    }
    if (status != platform::TextReadStatus::Read) {
        if (status == platform::TextReadStatus::InUse)
            app.FileLoadError = settings::FileLockedError;
        return handlerFailure(app.reporter, u"blnLoadFileDetailsFromAllFile"_s,
                              base::ErrorNumber::PathFileAccess, failure);
    }
    for (const QString& line : lines)
        run.ClockReplyText += line + u"\r\n"_s;
    return true;
}

} // namespace kl::legacy::commands
