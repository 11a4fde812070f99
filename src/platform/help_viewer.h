#pragma once

#include <QString>
#include <QStringList>

namespace kl::platform {

// The folders where the user guide may be, for executables in `executableFolder`, in the
// order they are tried: "help" beside the executables (the build folder), then the installed
// copy, share/doc/kestrelink/help under the installation's prefix.
QStringList helpFolderCandidates(const QString& executableFolder);

// The first candidate for `executableFolder` that is a folder, else the installed place.
QString helpFolderFor(const QString& executableFolder);

// The user guide's folder for this program's executables.
QString helpFolder();

// The window that shows a page of the user guide. The window layer installs one; the
// command-line program, which shows no windows, has none.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows the page at `pageFile`, or says in the viewer that it is missing.
    virtual void showHelpPage(const QString& pageFile) = 0;
};

// Installs `viewer` (nullptr: none) for showHelpPage.
void setHelpViewer(HelpViewer* viewer);

// Shows `pageFile` in the installed viewer. False, with the reason in `error`, when there is
// no viewer or the page is missing (the viewer then shows that it is missing).
bool showHelpPage(const QString& pageFile, QString& error);

} // namespace kl::platform
