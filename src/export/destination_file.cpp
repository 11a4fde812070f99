#include "export/destination_file.h"

#include <QFile>
#include <QFileInfo>

#include "base/file_helpers.h"
#include "platform/file_in_use.h"
#include "state/app_context.h"

namespace kl::exporting {

namespace {

void reportLockout(app::AppContext& app) {
    app.log.subWriteLog(
        app::GeneralLogsFolder, app::AuditPrefix,
        QStringLiteral("*** Transaction file already in use, lockout activated ***"));
    app::subShowProgressInfo(app, QStringLiteral("Transaction file already in use!"), false);
}

} // namespace

QString numberedName(const QString& name, int counter) {
    if (counter == 0)
        return name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const qsizetype cut = dot < 0 ? name.size() : dot;
    return name.left(cut) + QString::number(counter) + name.mid(cut);
}

QString destinationPath(const QString& folder, const QString& name) {
    return app::strFileAppendName(folder, QStringLiteral("/"), name);
}

FreeNameResult findFreeName(app::AppContext& app, const QString& folder,
                            const std::function<QString(int counter)>& formName, bool mustBeNew,
                            QString& name, QString& path) {
    for (int counter = 0; counter <= MaxNumberedAlternates; ++counter) {
        name = formName(counter);
        path = destinationPath(folder, name);
        if (platform::isFileInUse(path)) {
            if (app.settings.LockoutEnabled) {
                reportLockout(app);
                return FreeNameResult::LockedOut;
            }
            continue;
        }
        if (!mustBeNew || !QFileInfo::exists(path))
            return FreeNameResult::Found;
    }
    return FreeNameResult::Exhausted;
}

bool appendAndFlush(const QString& path, QByteArrayView bytes, QString& failure) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failure = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        failure = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace kl::exporting
