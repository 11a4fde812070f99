#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace kl::platform {

QString programFolder() {
    const QString home = qEnvironmentVariable("KESTRELINK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QCoreApplication::applicationDirPath();
}

QString programPath(const QString& relative) {
    return programFolder() + QLatin1Char('/') + relative;
}

} // namespace kl::platform
