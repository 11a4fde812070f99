#include "export/destination_file.h"

#include <QFileInfo>

#include "base/file_helpers.h"
#include "platform/file_in_use.h"
#include "state/app_context.h"

namespace kl::exporting {

namespace {

// Why the system refuses to open the existing file at `path` for writing, asked a second time
// when it refuses the first, as a save meets every refused open: a refusal the system makes once
// (an I/O error it recovers from) sends no line to a numbered alternate. Empty when either try
// opens it.
QString refusalOnSecondTry(const QString& path) {
    const QString refusal = platform::openRefusal(path);
    return refusal.isEmpty() ? refusal : platform::openRefusal(path);
}

} // namespace

void reportLockout(base::LogWriter& log, const std::function<void(const QString& line)>& progress) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                    QStringLiteral("*** Transaction file already in use, lockout activated ***"));
    progress(QStringLiteral("Transaction file already in use!"));
}

QString numberedName(const QString& name, int counter) {
    if (counter == 0)
        return name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const qsizetype cut = dot < 0 ? name.size() : dot;
    return name.left(cut) + QString::number(counter) + name.mid(cut);
}

QString destinationPath(const QString& folder, const QString& name) {
    return base::strFileAppendName(folder, QStringLiteral("/"), name);
}

FreeNameResult firstFreeName(const QString& folder,
                             const std::function<QString(int counter)>& formName, bool mustBeNew,
                             bool stopWhenInUse, QString& name, QString& path,
                             const std::function<bool(const QString& path)>& heldHere,
                             OpenRefusals* refusals) {
    for (int counter = 0; counter <= MaxNumberedAlternates; ++counter) {
        name = formName(counter);
        path = destinationPath(folder, name);
        const bool held = heldHere && heldHere(path);
        if (counter == 0 && refusals != nullptr && !held)
            refusals->plain = refusalOnSecondTry(path);
        const bool refused = counter == 0 && refusals != nullptr && !refusals->plain.isEmpty();
        if (!held && (refused || platform::isFileInUse(path))) {
            if (stopWhenInUse)
                return FreeNameResult::LockedOut;
            // Held by another program (no refusal then) or refused by the system: a folder that
            // refuses every open is said by its last refusal.
            if (counter > 0 && refusals != nullptr)
                refusals->lastAlternate = platform::openRefusal(path);
            continue;
        }
        if (!mustBeNew || !QFileInfo::exists(path))
            return FreeNameResult::Found;
    }
    return FreeNameResult::Exhausted;
}

FreeNameResult findFreeName(state::AppContext& app, const QString& folder,
                            const std::function<QString(int counter)>& formName, bool mustBeNew,
                            QString& name, QString& path,
                            const std::function<bool(const QString& path)>& heldHere,
                            OpenRefusals* refusals) {
    const FreeNameResult result = firstFreeName(
        folder, formName, mustBeNew, app.settings.LockoutEnabled, name, path, heldHere, refusals);
    if (result == FreeNameResult::LockedOut)
        reportLockout(
            app.log, [&app](const QString& line) { state::subShowProgressInfo(app, line, false); });
    return result;
}

} // namespace kl::exporting
