#pragma once

#include <chrono>
#include <functional>

#include <QString>

namespace kl::base {
class LogWriter;
}
namespace kl::state {
struct AppContext;
}

namespace kl::exporting {

// How many numbered alternates a destination tries when its file is in use before the
// writer gives up with a failure, instead of numbering on for ever.
constexpr int MaxNumberedAlternates = 99;

// How long a search for a free name waits for another program's lock on the file the settings
// name to go before it takes a numbered alternate (or, with LockoutEnabled, stops): a payroll
// import reading the file for a moment is waited for.
constexpr std::chrono::seconds HeldFileWait{5};

// `counter` appended to the part of `name` before its first "." (Punches.txt with 1 gives
// Punches1.txt); 0 gives the name unchanged.
QString numberedName(const QString& name, int counter);

// The folder and the name joined with exactly one separator.
QString destinationPath(const QString& folder, const QString& name);

enum class FreeNameResult {
    // `path` and `name` hold a file that is not in use.
    Found,
    // The file was in use with LockoutEnabled on: the lockout has been logged and shown.
    LockedOut,
    // Every numbered alternate up to the bound was taken.
    Exhausted,
};

// What the system said when it refused to open the files a search for a free name met (empty
// where it opened them, or where another program held them).
struct OpenRefusals {
    // The plain name's file.
    QString plain;
    // The last numbered alternate the system refused.
    QString lastAlternate;
    // Where another program held the plain name's file locked: which locks, as
    // platform::heldLockText says them.
    QString plainLock;
};

// The first name for `counter` 0, 1, 2 ... up to the bound whose file in `folder` is not in
// use (and, with `mustBeNew`, does not exist yet), in `name` and `path`. With
// `stopWhenInUse` a file in use ends the search with LockedOut instead, reporting nothing. A
// file `heldHere` names is the caller's own save's, locked by it, and not in use. A file the
// system refuses to open for writing counts as in use, when it refuses the second try too; with
// `refusals`, the reasons it gave are kept there. With `waitForLock`, a plain name's file another
// program holds locked is waited for up to HeldFileWait, unless `abandonWait` (STOP) ends the
// wait sooner.
FreeNameResult firstFreeName(const QString& folder,
                             const std::function<QString(int counter)>& formName, bool mustBeNew,
                             bool stopWhenInUse, QString& name, QString& path,
                             const std::function<bool(const QString& path)>& heldHere = {},
                             OpenRefusals* refusals = nullptr, bool waitForLock = false,
                             const std::function<bool()>& abandonWait = {});

// Says that a file in use stopped a writer under LockoutEnabled: in the audit log, and as the
// progress line "Transaction file already in use!".
void reportLockout(base::LogWriter& log, const std::function<void(const QString& line)>& progress);

// Where a destination writes when its file may be in use. `formName` gives the name for a
// counter (0 the plain name, then the numbered alternates). A file in use stops the writer
// with LockoutEnabled on, else moves on to the next counter. With `mustBeNew` an existing file
// also moves on (without lockout), for formats that must not append to an earlier file.
// `refusals` as for firstFreeName; a file another program holds locked is waited for, until STOP.
FreeNameResult findFreeName(state::AppContext& app, const QString& folder,
                            const std::function<QString(int counter)>& formName, bool mustBeNew,
                            QString& name, QString& path,
                            const std::function<bool(const QString& path)>& heldHere = {},
                            OpenRefusals* refusals = nullptr);

} // namespace kl::exporting
