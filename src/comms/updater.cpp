/*
 * Runs a waiting update program from the program folder and then tries to delete it under a
 * progress window, writing refusals and start failures to the audit log.
 */
#include "comms/updater.h"

#include <QFile>

#include "base/waits.h"
#include "platform/event_pump.h"
#include "platform/process_start.h"
#include "platform/program_folder.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;

// The tries come one second apart, and since the bar's maximum is DeleteAttempts - 1, the last try
// shows it full.
constexpr qint32 DeleteAttempts = 11;

QString updaterPath() {
    return platform::programPath(u"update.exe"_s);
}

void audit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace

bool blnUpdates() {
    return QFile::exists(updaterPath());
}

void subCheckUpdates(state::AppContext& app) {
    base::ProgressWindow& progress = app.progressWindow();
    if (!blnUpdates()) {
        progress.subFormCloseProgress();
        return;
    }
    const QString path = updaterPath();
    QString reason;
    // A refused file is left in place, and the deletion loop is never reached.
    if (!platform::blnIsSafeToRun(path, reason)) {
        audit(app, u"update.exe was not started and is left in place: "_s + reason);
        return;
    }
    progress.subFormStartProgress(u"Kestrelink Update"_s, QString(), u"Please wait...."_s, true,
                                  false, u"SMALL"_s);
    QString failure;
    // A failed start is only logged, and the deletion tries below still run.
    if (!platform::blnStartDetached(path, {u"0"_s}, platform::programFolder(), failure))
        audit(app, u"update.exe could not be started: "_s + failure);
    platform::pumpEvents();
    for (qint32 attempt = 0; attempt < DeleteAttempts; ++attempt) {
        progress.subFormProgressUpdate(u"Kestrelink Update"_s, QString(), u"Please wait...."_s,
                                       true, false, DeleteAttempts - 1, attempt);
        platform::pumpEvents();
        base::subWaitSeconds(1);
        // The loop stops at the first removal that succeeds. If all eleven fail, the file stays
        // and blnUpdates finds it again next time.
        if (QFile::remove(path))
            break;
    }
    progress.subFormCloseProgress();
}

} // namespace kl::comms
