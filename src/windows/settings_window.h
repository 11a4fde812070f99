#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kl::state {
struct AppContext;
}

namespace kl::windows {

// What every settings window shares: the header band with its heading, Cancel and (for the
// windows that save) Save; the changed and loading flags; the "Save changed settings?" flow
// of Cancel; the open-window register and the caller shown again on unload; F1 opening the
// window's help topic. A window fills itself inside a LoadingScope, so its reactions neither
// mark it changed nor ask anything while it does.
class SettingsWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)

public:
    // Registers the window under its name in the open-window register and remembers
    // `caller`, which is shown again when the window unloads; clears pblnSelMade and the
    // changed flag (sets it, with Save enabled, for a window that opens changed).
    void psubFormInit(QWidget* caller);

    bool pblnSelMade() const { return m_selMade; }
    bool settingsChanged() const { return m_changed; }
    bool formLoading() const { return m_loading; }
    // The help topic F1 opens now.
    virtual int helpTopic() const = 0;

signals:
    // The window has unloaded; it deletes itself afterwards.
    void unloaded();

protected:
    // `windowName` is the register's text and the object name; `caption` the heading.
    SettingsWindow(state::AppContext& app, const QString& windowName, const QString& caption,
                   QWidget* parent = nullptr);

    // Holds the loading flag for one fill and puts it back however the fill ends.
    class LoadingScope {
    public:
        explicit LoadingScope(SettingsWindow& window);
        ~LoadingScope();
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        bool& m_flag;
        bool m_previous;
    };

    // Where the window offers its help page to the mouse: the band's "?" or a help picture of
    // the window's own.
    enum class HelpButton { InBand, OwnPicture };
    // The header band `frameMain`: the heading, the "?" (`cmdHelp`) unless the window has
    // its own help picture, then Cancel (`cmdCloseSettings`, captioned `cancelCaption`) and,
    // with `withSave`, Save (`cmdSave`, disabled).
    QWidget* buildHeaderBand(const QString& cancelCaption, bool withSave,
                             HelpButton help = HelpButton::InBand);
    // Window and heading colours from the style template.
    void applyWindowColours();

    // Unless the window is loading: sets the changed flag and enables Save.
    void markChanged();
    // The fill showed a stored value as another one (a code the window has no entry for): the
    // window opens changed, so Save offers to store what it shows and Cancel asks first.
    void openChanged() { m_openChanged = true; }
    // Clears the changed flag after a save.
    void clearChanged();

    // Applies `store` to the live settings, then writes KVDClock.ini and reads it back. When
    // the file cannot be written the live settings go back to what they were and a box says
    // so. True when written; the changed flag is then cleared.
    bool writeLiveSettings(const std::function<void()>& store);

    // Cancel: unloads at once without changes; otherwise asks "Save changed settings?"
    // (Yes saves and unloads when the save succeeded, No drops the changes, Cancel stays).
    void cmdCloseSettings_Click();
    // Validates and stores the window's settings; true when they were stored. A refusal has
    // shown its reason and the window stays open with its edits.
    virtual bool saveSettings() = 0;
    // The title of the "Save changed settings?" question: the window's own.
    virtual QString saveQuestionTitle() const;

    // Cancel is about to close the window with nothing left unsaved (there were no edits, or
    // they were just saved): a window offers its follow-up work here.
    virtual void closingSaved() {}

    // The window is about to unload: the last thing it may do before it hides.
    virtual void formUnloading() {}

    // Hides the window, shows the caller, leaves the register and deletes the window later.
    void Form_Unload();

    state::AppContext& m_app;
    QPushButton* m_cmdCloseSettings = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QLabel* m_lblHeading = nullptr;

private:
    // Opens the window's help page (F1 and the "?").
    void showHelp();

    QString m_windowName;
    QString m_caption;
    QPointer<QWidget> m_caller;
    bool m_registered = false;
    bool m_selMade = false;
    bool m_changed = false;
    bool m_openChanged = false;
    bool m_loading = false;
};

} // namespace kl::windows
