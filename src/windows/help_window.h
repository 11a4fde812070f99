#pragma once

#include <functional>

#include <QWidget>

#include "platform/help_viewer.h"

class QPushButton;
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

// Makes F1 call `showPage` wherever the focus is inside `window`: a shortcut of the whole
// window, so no control that takes keys of its own keeps F1 from the window.
void addHelpKey(QWidget* window, const std::function<void()>& showPage);

// The "?" button (`cmdHelp`) of a window's top band.
QPushButton* newHelpButton(QWidget* parent);

} // namespace kl::windows
