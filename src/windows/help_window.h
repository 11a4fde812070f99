#pragma once

#include <QWidget>

#include "platform/help_viewer.h"

class QTextBrowser;

namespace kl::windows {

// "Kestrelink Help": the user guide's pages in a text browser of its own, with links between
// them; it needs no program outside Kestrelink. One window serves every help action and is
// brought to the front with the page asked for.
class HelpWindow final : public QWidget, public platform::HelpViewer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpWindow)

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showHelpPage(const QString& pageFile) override;

    // The title of the page on show ("" when a page was missing).
    QString pageTitle() const;

private:
    void showTitle();

    QTextBrowser* m_browser = nullptr;
};

} // namespace kl::windows
