#include "windows/main_window.h"

#include <QPlainTextEdit>

#include "app/app_context.h"

namespace kl::windows {

MainWindow::MainWindow(app::AppContext& app) {
    setObjectName(QStringLiteral("frmApp"));
    setWindowTitle(QStringLiteral("Kestrelink"));
    auto* messageLog = new QPlainTextEdit(this);
    messageLog->setObjectName(QStringLiteral("txtCurrentProgressInfo"));
    messageLog->setReadOnly(true);
    messageLog->setPlainText(app.messageLog.text());
    connect(&app.messageLog, &app::MessageLog::changed, messageLog, &QPlainTextEdit::setPlainText);
    setCentralWidget(messageLog);
    resize(900, 600);
}

void MainWindow::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace kl::windows
