#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QString>

#include "platform/dialogs.h"

namespace kl::test {

// Dialogs for tests: answers come from queues, and every request is recorded so a test can
// assert what the user would have been asked. Installed for the object's lifetime.
class ScriptedDialogs final : public platform::Dialogs {
public:
    enum class Kind { MessageBox, OpenFile, ChooseFolder };
    struct Asked {
        Kind kind;
        QString text; // prompt, or the file filter
        QString title;
        int style = 0;
        QString folder; // initial or start folder of a chooser
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void queueAnswer(platform::MsgBoxAnswer answer) { m_answers.push_back(answer); }
    // A path for the next chooser, or nothing for a cancel.
    void queueChoice(std::optional<QString> path) { m_choices.push_back(std::move(path)); }

    const std::vector<Asked>& asked() const { return m_asked; }

    // A box with only an OK button answers Ok by itself; any other box, or a chooser, with no
    // queued answer fails the test and answers None or cancel.
    platform::MsgBoxAnswer messageBox(const QString& prompt, int style,
                                      const QString& title) override;
    std::optional<QString> openFile(const platform::FileOpenRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;

private:
    std::optional<QString> nextChoice();

    std::deque<platform::MsgBoxAnswer> m_answers;
    std::deque<std::optional<QString>> m_choices;
    std::vector<Asked> m_asked;
};

} // namespace kl::test
