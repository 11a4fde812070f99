/*
 * Shows the user guide in a window of its own. showHelpPage loads a local HTML file into a text
 * browser, or explains where help is looked for when the file is missing, and then brings the
 * window forward. Back follows the browser's history, Contents goes to index.html beside the page
 * on show, and the title follows each change of page. addHelpKey and newHelpButton give other
 * windows their way in.
 */
#include "windows/help_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "windows/frmInvisible.h"

namespace kl::windows {

using namespace Qt::StringLiterals;

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(u"frmHelp"_s);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(u"helpBrowser"_s);
    m_browser->setOpenLinks(true);
    auto* back = new QPushButton(u"Back"_s, this);
    back->setObjectName(u"cmdBack"_s);
    auto* contents = new QPushButton(u"Contents"_s, this);
    contents->setObjectName(u"cmdContents"_s);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    // Back is enabled only while the browser has history to go back to.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this, [this] {
        // Uses the folder of the page on show, so Contents opens the index of that same guide.
        const QString folder = QFileInfo(m_browser->source().toLocalFile()).absolutePath();
        showHelpPage(folder + u"/index.html"_s);
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::showTitle);
    back->setEnabled(false);
    auto* close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"cmdClose"_s);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    const int lineHeight = fontMetrics().height();
    // Sized in lines of the window's font, 40 wide by 32 high, so the window scales with the font.
    resize(lineHeight * 40, lineHeight * 32);
    setWindowTitle(u"Kestrelink Help"_s);
}

void HelpWindow::showHelpPage(const QString& pageFile) {
    if (QFileInfo(pageFile).isFile()) {
        m_browser->setSource(QUrl::fromLocalFile(pageFile));
    } else {
        // Clearing the source lets the message replace the last page and drops that page's name
        // from the title.
        m_browser->setSource(QUrl());
        const QStringList tried =
            platform::helpFolderCandidates(QCoreApplication::applicationDirPath());
        m_browser->setPlainText(
            u"The help page %1 was not found.\n\nKestrelink looks for its user guide in these "
            u"folders, in this order:\n%2\n\nA build keeps it in the \"help\" folder beside "
            u"the programs; \"cmake --install\" puts it in share/doc/kestrelink/help under "
            u"the installation's prefix."_s.arg(pageFile, tried.join(u'\n')));
        showTitle();
    }
    // On every call, whether the page was found or not, the one window is shown and brought to the
    // front.
    show();
    raise();
    activateWindow();
}

QString HelpWindow::pageTitle() const {
    return m_browser->documentTitle();
}

void addHelpKey(QWidget* window, const std::function<void()>& showPage) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    // `window` is the connection's context, so the shortcut stops calling `showPage` once the
    // window is destroyed.
    QObject::connect(key, &QShortcut::activated, window, showPage);
}

QPushButton* newHelpButton(QWidget* parent) {
    auto* button = new QPushButton(u"?"_s, parent);
    button->setObjectName(u"cmdHelp"_s);
    button->setToolTip(u"Help"_s);
    subDrawButton(button, u"StdButton"_s);
    return button;
}

void HelpWindow::showTitle() {
    const QString title = pageTitle();
    setWindowTitle(title.isEmpty() ? u"Kestrelink Help"_s : u"Kestrelink Help - "_s + title);
}

} // namespace kl::windows
