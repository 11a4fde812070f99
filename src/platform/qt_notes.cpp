/*
 * Installs a Qt message handler that drops every message type except critical and fatal, and
 * passes those on to the handler it replaced or, when there was none, to standard error.
 */
#include "platform/qt_notes.h"

#include <cstdio>

#include <QString>
#include <QtGlobal>

#include "platform/terminal_text.h"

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
    writeToTerminal(stderr, qFormatLogMessage(type, context, message) + QLatin1Char('\n'));
}

} // namespace

void keepQtNotesOffStandardError() {
    // The replaced handler is kept so that failures still reach it in its own format.
    formerHandler = qInstallMessageHandler(passOnlyFailures);
}

} // namespace kl::platform
