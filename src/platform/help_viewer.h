#pragma once

#include <QString>

namespace kl::platform {

// The folder of the program's user guide: "help" beside the executables when it is there
// (a build folder, or an installation that keeps everything in one folder), else the
// installed copy under <prefix>/share/kestrelink/help.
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
