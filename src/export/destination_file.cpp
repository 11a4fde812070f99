/*
 * Chooses the file a destination writes to when the file the settings name may be held by another
 * program. firstFreeName tries counter 0 and then the numbered alternates up to
 * MaxNumberedAlternates, forming each name through the caller's formName and testing its path with
 * platform::inUseAfterWaiting. findFreeName runs that search with the app's LockoutEnabled setting
 * and STOP flag, and it alone reports a lockout, through reportLockout, once the search has
 * returned LockedOut.
 */
#include "export/destination_file.h"

#include <QFileInfo>

#include "base/file_helpers.h"
#include "platform/file_in_use.h"
#include "state/app_context.h"

namespace kl::exporting {

void reportLockout(base::LogWriter& log, const std::function<void(const QString& line)>& progress) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                    QStringLiteral("*** Transaction file already in use, lockout activated ***"));
    progress(QStringLiteral("Transaction file already in use!"));
}

QString numberedName(const QString& name, int counter) {
    if (counter == 0)
        return name;
    // Only the first dot counts: "a.b.txt" with 3 gives "a3.b.txt", and a name with no dot takes
    // the number at its end, so "TRANS" with 2 gives "TRANS2".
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
                             OpenRefusals* refusals, bool waitForLock,
                             const std::function<bool()>& abandonWait) {
    using std::chrono::milliseconds;
    for (int counter = 0; counter <= MaxNumberedAlternates; ++counter) {
        name = formName(counter);
        path = destinationPath(folder, name);
        // heldHere may be empty, and testing it first keeps an empty std::function from being
        // called; a file it names is taken as free without any in-use check.
        const bool held = heldHere && heldHere(path);
        // Only the file the settings name is waited for: its alternates are a way round it.
        const milliseconds patience = waitForLock && counter == 0 ? HeldFileWait : milliseconds(0);
        if (!held && platform::inUseAfterWaiting(path, patience, abandonWait)) {
            // Held by another program (no refusal then) or refused by the system: a folder that
            // refuses every open is said by its last refusal.
            const QString refusal = platform::openRefusal(path);
            if (refusals != nullptr) {
                (counter == 0 ? refusals->plain : refusals->lastAlternate) = refusal;
                if (counter == 0 && refusal.isEmpty())
                    refusals->plainLock = platform::heldLockText(path);
            }
            // name and path are left on the file that stopped the search. That is not always
            // counter 0: with mustBeNew, an existing plain file that is not in use moves the
            // search on first.
            if (stopWhenInUse)
                return FreeNameResult::LockedOut;
            continue;
        }
        if (!mustBeNew || !QFileInfo::exists(path))
            return FreeNameResult::Found;
    }
    // All 100 counters, 0 to 99, were tried; name and path hold counter 99's.
    return FreeNameResult::Exhausted;
}

FreeNameResult findFreeName(state::AppContext& app, const QString& folder,
                            const std::function<QString(int counter)>& formName, bool mustBeNew,
                            QString& name, QString& path,
                            const std::function<bool(const QString& path)>& heldHere,
                            OpenRefusals* refusals) {
    const FreeNameResult result =
        firstFreeName(folder, formName, mustBeNew, app.settings.LockoutEnabled, name, path,
                      heldHere, refusals, true, [&app] { return app.flags.StopRequested; });
    if (result == FreeNameResult::LockedOut)
        reportLockout(
            app.log, [&app](const QString& line) { state::subShowProgressInfo(app, line, false); });
    return result;
}

} // namespace kl::exporting
