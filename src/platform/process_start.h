#pragma once

#include <QString>
#include <QStringList>

namespace kl::platform {

// True when the file at `path` may be run on this program's behalf: an ordinary file owned
// by the user running the program, which neither the group nor others may write. Otherwise
// false, with the reason in `reason`: anybody else able to change the file could make this
// program run code of their choosing.
bool blnIsSafeToRun(const QString& path, QString& reason);

// Starts `program` with `arguments` (an argument list: no shell reads it) in
// `workingFolder`, without waiting for it. False, with the reason in `failure`, when it
// could not be started.
bool blnStartDetached(const QString& program, const QStringList& arguments,
                      const QString& workingFolder, QString& failure);

// A desktop program a window starts for the person at the screen (a file viewer, a
// terminal), and what to tell them when it is not there.
struct DesktopHelper {
    QString program;
    // How to get it, as the person would do it: "Install it with: sudo apt-get install ...".
    QString installHint;
    // The program hands its argument to another (as xdg-open does) and ends: an exit other
    // than 0 means nothing was opened.
    bool handsOver = false;
};

// Starts `helper` like blnStartDetached. When it cannot be started, a box titled `title`
// names the program, why it did not start and `installHint`, so the person learns what is
// missing even with the audit log off. False, with the reason in `failure`. A helper that
// hands over is watched after its start: when it ends with an exit other than 0, a box
// titled `title` says so, with the last line it wrote on its error output.
bool blnStartDesktopHelper(const DesktopHelper& helper, const QStringList& arguments,
                           const QString& workingFolder, const QString& title, QString& failure);

} // namespace kl::platform
