#pragma once

#include "platform/dialogs.h"

namespace kl::windows {

// The dialogs a person sees: Qt message boxes, the file-open dialog and the folder chooser.
class WidgetDialogs final : public platform::Dialogs {
public:
    platform::MsgBoxAnswer messageBox(const QString& prompt, int style,
                                      const QString& title) override;
    std::optional<QString> openFile(const platform::FileOpenRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;
};

// "Log files (*.Log)|*.Log|All files (*.*)|*.*" as a Qt name filter: "Log files (*.Log);;All
// files (*.*)". Each pair's pattern is put in the description when the description lacks it.
QString qtNameFilter(const QString& pipeFilter);

} // namespace kl::windows
