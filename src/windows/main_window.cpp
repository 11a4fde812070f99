#include "windows/main_window.h"

#include <algorithm>

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "windows/frmInvisible.h"
#include "windows/lamp_pictures.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

// The form-name labels: the template's place and height, and the gap between two labels.
constexpr int FormNameLeft = 6930;
constexpr int FormNameTop = 210;
constexpr int FormNameHeight = 195;
constexpr int FormNameGap = 180;
const QColor FormNameColour(0, 0, 192);
const QString FormNameObject = QStringLiteral("lblFormName");

QLabel* makeImage(QWidget* parent, const char* name, const QPixmap& picture, int leftTwips,
                  int topTwips) {
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setPixmap(picture);
    image->move(pixelsFromTwips(leftTwips), pixelsFromTwips(topTwips));
    image->resize(picture.size());
    return image;
}

} // namespace

MainWindow::MainWindow(app::AppContext& app) : m_app(app) {
    setObjectName(QStringLiteral("frmApp"));
    setWindowTitle(QStringLiteral("Kestrelink"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader());
    auto* messageLog = new QPlainTextEdit(central);
    messageLog->setObjectName(QStringLiteral("txtCurrentProgressInfo"));
    messageLog->setReadOnly(true);
    messageLog->setPlainText(app.messageLog.text());
    connect(&app.messageLog, &app::MessageLog::changed, messageLog, &QPlainTextEdit::setPlainText);
    layout->addWidget(messageLog, 1);
    setCentralWidget(central);
    resize(900, 600);

    connect(&app.openForms, &app::OpenFormRegister::labelShown, this, &MainWindow::showFormName);
    connect(&app.openForms, &app::OpenFormRegister::labelHidden, this, &MainWindow::hideFormName);
    connect(&app.lamps, &app::StatusLamps::changed, this, &MainWindow::showLamps);
}

QWidget* MainWindow::buildHeader() {
    m_picTopNav = new QWidget(this);
    m_picTopNav->setObjectName(QStringLiteral("picTopNav"));
    m_picTopNav->setMinimumHeight(pixelsFromTwips(1200));
    buildLamps(m_picTopNav);

    auto* label = new QLabel(m_picTopNav);
    label->setObjectName(FormNameObject);
    label->setProperty("Index", 0);
    label->setGeometry(pixelsFromTwips(FormNameLeft), pixelsFromTwips(FormNameTop),
                       pixelsFromTwips(15), pixelsFromTwips(FormNameHeight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FormNameColour);
    label->setPalette(palette);
    label->hide();
    m_lblFormName.append(label);
    return m_picTopNav;
}

// Server in the middle, the cloud to its left and the clocks to its right, each pair joined
// by the two arrows of its directions.
void MainWindow::buildLamps(QWidget* header) {
    const frmInvisible& style = frmInvisible::get();
    m_imgCloud = makeImage(header, "imgCloud", style.imgCloudInactive, 210, 210);
    m_imgServer = makeImage(header, "imgServer", style.imgServerInActive, 1290, 210);
    m_imgClock = makeImage(header, "imgClock", style.imgClockInactive, 2370, 210);
    m_imgServerToCloud = makeImage(header, "imgServerToCloud", arrowPicture(true), 960, 255);
    m_imgCloudToServer = makeImage(header, "imgCloudToServer", arrowPicture(false), 960, 615);
    m_imgClockSend = makeImage(header, "imgClockSend", arrowPicture(false), 2040, 255);
    m_imgReceive = makeImage(header, "imgReceive", arrowPicture(true), 2040, 615);
    m_imgCloud->setToolTip(QStringLiteral("Cloud Platform"));
    m_imgServer->setToolTip(QStringLiteral("Kestrelink Server"));
    m_imgClock->setToolTip(QStringLiteral("Time Clock Terminals"));
    showLamps();
}

void MainWindow::showLamps() {
    const frmInvisible& style = frmInvisible::get();
    const app::StatusLamps& lamps = m_app.lamps;
    m_imgServer->setPixmap(lamps.serverLit() ? style.imgServerActive : style.imgServerInActive);
    m_imgClock->setPixmap(lamps.clockLit() ? style.imgClockActive : style.imgClockInactive);
    m_imgCloud->setPixmap(lamps.cloudLit() ? style.imgCloudActive : style.imgCloudInactive);
    m_imgClockSend->setVisible(lamps.clockSendShown());
    m_imgReceive->setVisible(lamps.receiveShown());
    m_imgServerToCloud->setVisible(lamps.serverToCloudShown());
    m_imgCloudToServer->setVisible(lamps.cloudToServerShown());
}

void MainWindow::showFormName(qint32 labelIndex, const QString& name) {
    const QLabel* formTemplate = m_lblFormName.front();
    while (m_lblFormName.size() <= labelIndex) {
        const qint32 index = qint32(m_lblFormName.size());
        auto* label = new QLabel(m_picTopNav);
        label->setObjectName(FormNameObject);
        label->setProperty("Index", index);
        label->setFont(formTemplate->font());
        label->setPalette(formTemplate->palette());
        const int top = FormNameTop + (FormNameHeight + FormNameGap) * index;
        label->move(pixelsFromTwips(FormNameLeft), pixelsFromTwips(top));
        m_picTopNav->setMinimumHeight(
            std::max(m_picTopNav->minimumHeight(), pixelsFromTwips(top + FormNameHeight * 2)));
        m_lblFormName.append(label);
    }
    QLabel* label = m_lblFormName[labelIndex];
    label->setText(name);
    label->setToolTip(name);
    // The template is as narrow as an empty caption; a label is as wide as its name.
    label->resize(label->sizeHint().width(), formTemplate->height());
    label->show();
}

void MainWindow::hideFormName(qint32 labelIndex) {
    if (labelIndex < m_lblFormName.size())
        m_lblFormName[labelIndex]->hide();
}

void MainWindow::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace kl::windows
