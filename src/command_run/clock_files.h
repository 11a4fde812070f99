#pragma once

#include <QString>
#include <QStringList>

#include "platform/text_lines.h"

namespace kl::command_run {

// The clock files of the settings folder, which keep what a clock said of its settings.
class ClockFiles {
public:
    virtual ~ClockFiles() = default;

    // Keeps a clock's settings reply in its clock file (settings::blnWriteClockFile).
    virtual bool writeClockFile(const QString& name, const QString& reply) = 0;
    // Reads the clock settings file at `path` into `lines` (platform::readLatin1Lines; an empty
    // path is a missing file); the program notes a file another program held as it notes a
    // held upload file.
    virtual platform::TextReadStatus readClockSettingsFile(const QString& path, QStringList& lines,
                                                           QString& failure) = 0;
};

} // namespace kl::command_run
