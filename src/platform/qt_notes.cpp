#include "platform/qt_notes.h"

#include <cstdio>

#include <QString>
#include <QtGlobal>

namespace kl::platform {

namespace {

QtMessageHandler formerHandler = nullptr;

void passOnlyFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (formerHandler) {
        formerHandler(type, context, message);
        return;
    }
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

} // namespace

void keepQtNotesOffStandardError() {
    formerHandler = qInstallMessageHandler(passOnlyFailures);
}

} // namespace kl::platform
