/*
 * Installs itself as the platform's dialogs from construction until destruction. Each request is
 * logged in m_asked before it is answered. Message boxes draw from the answer queue, while both
 * kinds of chooser share the one choice queue through nextChoice, so choices must be queued in the
 * order the choosers will open.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace kl::test {

using platform::MsgBoxAnswer;

ScriptedDialogs::ScriptedDialogs() {
    platform::setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    platform::setDialogs(nullptr);
}

MsgBoxAnswer ScriptedDialogs::messageBox(const QString& prompt, int style, const QString& title) {
    m_asked.push_back({Kind::MessageBox, prompt, title, style, {}});
    if (!m_answers.empty()) {
        const MsgBoxAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // With nothing queued, an OK-only box such as a plain notice still returns Ok without failing
    // the test.
    if (platform::MsgBoxStyle::buttons(style) == platform::MsgBoxStyle::OkOnly)
        return MsgBoxAnswer::Ok;
    ADD_FAILURE() << "unexpected question: " << prompt.toStdString();
    return MsgBoxAnswer::None;
}

std::optional<QString> ScriptedDialogs::openFile(const platform::FileOpenRequest& request) {
    m_asked.push_back({Kind::OpenFile, request.filter, request.title, 0, request.initialFolder});
    return nextChoice();
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& title,
                                                     const QString& startFolder) {
    m_asked.push_back({Kind::ChooseFolder, {}, title, 0, startFolder});
    return nextChoice();
}

std::optional<QString> ScriptedDialogs::nextChoice() {
    if (m_choices.empty()) {
        ADD_FAILURE() << "unexpected file or folder chooser";
        return std::nullopt;
    }
    std::optional<QString> choice;
    // Swapping moves the queued value out before the pop, and a queued nullopt comes back as a
    // cancel.
    choice.swap(m_choices.front());
    m_choices.pop_front();
    return choice;
}

} // namespace kl::test
