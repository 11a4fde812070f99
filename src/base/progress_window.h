#pragma once

#include <QString>

namespace kl::base {

// The shared progress window as core code sees it: a modeless window with a title, a topic
// line, an information text, a bar and an optional Cancel button. The window layer supplies
// the real one (frmProgress); without it, NoProgressWindow stands in.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;

    // Opens the window, or initialises the open one again: clears the cancel flag, shows the
    // texts whole, shows or hides bar and Cancel, registers the window once more and takes
    // the size word ("SMALL" or "BIG", any case; another word keeps the present size).
    // Returns at once; false when no window could be shown.
    virtual bool subFormStartProgress(const QString& caption, const QString& topic,
                                      const QString& info, bool showBar, bool showCancel,
                                      const QString& sizeWord) = 0;

    // Rewrites everything the open window shows. An information text over 200 characters is
    // cut to its last 250. Does nothing while the window is closed.
    virtual void subFormProgressUpdate(const QString& caption, const QString& topic,
                                       const QString& info, bool showBar, bool showCancel,
                                       qint32 maximum, qint32 value) = 0;

    // Closes the window and pops the register once; nothing while it is closed.
    virtual void subFormCloseProgress() = 0;

    // True once Cancel was pressed since the last start.
    virtual bool pblnCancelSelMade() const = 0;
};

// Stands in where no window can be shown (no window layer, command-line runs): it shows
// nothing, says so by returning false from the start, and is never cancelled.
class NoProgressWindow final : public ProgressWindow {
public:
    bool subFormStartProgress(const QString&, const QString&, const QString&, bool, bool,
                              const QString&) override {
        return false;
    }
    void subFormProgressUpdate(const QString&, const QString&, const QString&, bool, bool, qint32,
                               qint32) override {}
    void subFormCloseProgress() override {}
    bool pblnCancelSelMade() const override { return false; }
};

} // namespace kl::base
