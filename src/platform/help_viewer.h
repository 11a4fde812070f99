#pragma once

#include <QString>

namespace kl::platform {

// Opens the program's help file at a topic. There is no compiled-help viewer on this
// platform, so the file is handed to the desktop's opener (xdg-open) and the topic number
// only goes with it as a fragment. False, with the reason in `error`, when the file is missing
// or no opener could be started.
bool openHelpTopic(const QString& helpFile, int topic, QString& error);

} // namespace kl::platform
