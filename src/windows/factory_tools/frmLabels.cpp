/*
 * Builds the label dialog, fills it from the model and document tables and from the last clock
 * test, and prints labels when the print picture is clicked. The constructor lays out and wires
 * the controls, fixes the window's size and then runs Form_Load. imgPrint_Click takes a fresh
 * LabelDocument from the factory and passes it to printLabel: once for the box label, then once
 * per serial label, all through that one document. showProgress writes each step into the print
 * caption. subFormStartLables shows the dialog modally with a document that prints to the default
 * printer.
 */
#include "windows/factory_tools/frmLabels.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

#include "base/error_reporter.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "settings/data_paths.h"
#include "settings/reference_lists.h"
#include "state/app_context.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"

namespace kl::windows::factory_tools {

using namespace Qt::StringLiterals;

namespace {

// Template file names, looked up in the data folder by printLabel. The box template is offered
// five fields and the serial template two.
const QString BoxTemplate = u"Tempovant_R5_Packing.lbx"_s;
const QString SerialTemplate = u"Tempovant_R5_Serial.lbx"_s;
// The lines of the document list in view.
constexpr int ShownDocuments = 6;

// A flat tool button that acts as a clickable picture. `text` or `toolTip` may be empty, as for
// the print button, whose icon the caller sets.
QToolButton* pictureButton(QWidget* parent, const QString& name, const QString& text,
                           const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    return button;
}

QLineEdit* textBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

} // namespace

frmLabels::frmLabels(state::AppContext& app, const clock_service::ClockTestIdentity& lastTested,
                     LabelDocumentFactory makeDocument, QWidget* parent)
    : QDialog(parent), m_app(app), m_makeDocument(std::move(makeDocument)) {
    setObjectName(u"frmLabels"_s);
    setWindowTitle(u"Labels"_s);
    // The grid's rows, traced: heading 0, button bar 1, the five fields 2 to 6, the box tick 7,
    // the serial tick with its count and arrows 8, the documents caption 9 and the list 10. The
    // heading, bar, caption and list span all four columns.
    auto* grid = new QGridLayout(this);
    auto* heading = new QLabel(u"Clocking Record"_s, this);
    heading->setObjectName(u"lblHeading"_s);
    heading->setAutoFillBackground(true);
    grid->addWidget(heading, 0, 0, 1, 4);

    auto* bar = new QHBoxLayout;
    QToolButton* back = pictureButton(this, u"imgBack"_s, u"Back"_s, QString());
    QToolButton* print = pictureButton(this, u"imgPrint"_s, QString(), u"Save Changes"_s);
    print->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_lblPrint = new QLabel(u"Print"_s, this);
    m_lblPrint->setObjectName(u"lblPrint"_s);
    bar->addWidget(back);
    bar->addWidget(print);
    bar->addWidget(m_lblPrint, 1);
    bar->addWidget(pictureButton(this, u"imgHelp"_s, u"Help"_s, u"Online help"_s));
    grid->addLayout(bar, 1, 0, 1, 4);

    m_cboModel = new QComboBox(this);
    m_cboModel->setObjectName(u"cboModel"_s);
    m_cboModel->setEditable(true);
    m_txtDescription = textBox(this, u"txtDescription"_s);
    m_txtSerialNumber = textBox(this, u"txtSerialNumber"_s);
    m_txtFirmware = textBox(this, u"txtFirmware"_s);
    m_txtMAC = textBox(this, u"txtMAC"_s);
    const QList<QPair<QString, QWidget*>> fields{{u"Model:"_s, m_cboModel},
                                                 {u"Description:"_s, m_txtDescription},
                                                 {u"S/N:"_s, m_txtSerialNumber},
                                                 {u"F/W:"_s, m_txtFirmware},
                                                 {u"MAC:"_s, m_txtMAC}};
    // Goes up once per field, so it is 7 after the loop and goes on to place the tick boxes below
    // the fields.
    int row = 2;
    for (const auto& [label, field] : fields) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(field, row++, 1, 1, 3);
    }

    m_chbPacking = new QCheckBox(u"Print Box Label"_s, this);
    m_chbPacking->setObjectName(u"chbPacking"_s);
    // Both label kinds start ticked, so a plain click on print makes both.
    m_chbPacking->setChecked(true);
    m_chbSerial = new QCheckBox(u"Print small S/N"_s, this);
    m_chbSerial->setObjectName(u"chbSerial"_s);
    m_chbSerial->setChecked(true);
    grid->addWidget(m_chbPacking, row++, 1, 1, 3);
    grid->addWidget(m_chbSerial, row, 1);
    auto* upDown = new QWidget(this);
    upDown->setObjectName(u"updownSerials"_s);
    auto* upDownLayout = new QHBoxLayout(upDown);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    auto* up = new QToolButton(upDown);
    up->setObjectName(u"updownSerialsUp"_s);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(upDown);
    down->setObjectName(u"updownSerialsDown"_s);
    down->setArrowType(Qt::DownArrow);
    upDownLayout->addWidget(up);
    upDownLayout->addWidget(down);
    m_txtNoSerials = textBox(this, u"txtNoSerials"_s);
    // The count is read-only: it changes only through the arrows, which keep it between 1 and
    // MaxSerialLabels.
    m_txtNoSerials->setReadOnly(true);
    grid->addWidget(m_txtNoSerials, row, 2);
    grid->addWidget(upDown, row++, 3);

    grid->addWidget(new QLabel(u"Other Documents to Print"_s, this), row++, 0, 1, 4);
    m_lstDocuments = new QListWidget(this);
    m_lstDocuments->setObjectName(u"lstDocuments"_s);
    // A few documents show at once and the list scrolls to the rest: the window keeps within
    // the smallest screen (640 by 480 as the display scale draws it) with its frame.
    m_lstDocuments->setFixedHeight(m_lstDocuments->fontMetrics().height() * ShownDocuments +
                                   2 * m_lstDocuments->frameWidth());
    grid->addWidget(m_lstDocuments, row, 0, 1, 4);

    // This local `style` hides QWidget::style() for the rest of the constructor; the print icon
    // above was taken before it.
    const frmInvisible& style = frmInvisible::get();
    setBackColour(this, style.lblFormContenceColour.back);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::Window, style.lblFormSubHeadingColour.back);
    heading->setPalette(palette);

    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    connect(print, &QToolButton::clicked, this, &frmLabels::imgPrint_Click);
    connect(up, &QToolButton::clicked, this, [this] { stepSerialCount(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepSerialCount(-1); });
    // The size is fixed from the finished layout. Form_Load runs afterwards, and filling the list
    // does not change the size, because the list's height is already fixed.
    setFixedSize(sizeHint());
    Form_Load(lastTested);
}

void frmLabels::Form_Load(const clock_service::ClockTestIdentity& lastTested) {
    // The model and document tables are loaded into m_app before the loops below read them.
    settings::blnGetModelDetails(m_app);
    settings::blnGetDocumentDetails(m_app);
    m_txtDescription->clear();
    // Each opening starts again at two serial labels, whatever the last opening used.
    m_serialCount = 2;
    m_txtNoSerials->setText(QString::number(m_serialCount));
    // Each entry's data is its ModelTable index, or -1 for the placeholder in front, so a chosen
    // entry tells which table row it came from.
    m_cboModel->addItem(u"-Not set-"_s, -1);
    for (qsizetype index = 0; index < static_cast<qsizetype>(m_app.ModelTable.size()); ++index)
        m_cboModel->addItem(m_app.ModelTable[index].Name, static_cast<int>(index));
    m_cboModel->setCurrentIndex(0);
    for (qsizetype index = 0; index < static_cast<qsizetype>(m_app.DocumentTable.size()); ++index) {
        const model::NamePair& document = m_app.DocumentTable[index];
        // Documents whose file is not there are left out. Each shown item keeps its DocumentTable
        // index, so a skipped row does not shift the indexes of the rest.
        if (!QFileInfo(document.Value).isFile())
            continue;
        auto* item = new QListWidgetItem(document.Name, m_lstDocuments);
        item->setData(Qt::UserRole, static_cast<int>(index));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (m_lstDocuments->count() > 0)
        m_lstDocuments->setCurrentRow(0);
    m_txtSerialNumber->setText(lastTested.SerialNumber);
    m_txtFirmware->setText(lastTested.FirmwareVersion);
    m_txtMAC->setText(lastTested.MacAddress);
}

void frmLabels::stepSerialCount(int step) {
    // Example: at 99 a step of 1 stays at 99, at 1 a step of -1 stays at 1, and at 2 a step of 1
    // gives 3.
    m_serialCount = std::clamp(m_serialCount + step, 1, MaxSerialLabels);
    m_txtNoSerials->setText(QString::number(m_serialCount));
}

void frmLabels::showProgress(const QString& text) {
    m_lblPrint->setText(text);
    // Events are pumped right after the text is set, so the new caption can show while the print
    // calls keep the window busy.
    platform::pumpEvents();
}

bool frmLabels::printLabel(LabelDocument& document, const QString& fileName,
                           const QList<QPair<QString, QString>>& fields, const QString& progress) {
    // A template that cannot be read gives true, so the caller carries on and reports no failure
    // for it; the document's lastError still holds the reason.
    if (!document.Open(settings::dataFilePath(m_app.settings, fileName)))
        return true;
    showProgress(progress);
    // Names the template lacks are skipped, so a template may hold only some of the fields
    // offered.
    for (const auto& [name, text] : fields)
        if (LabelField* field = document.GetObject(name))
            field->Text = text;
    // The && chain stops at the first step that fails, and lastError keeps the reason that step
    // set. Close runs in every case and clears the fields before the next template is opened.
    const bool printed =
        document.StartPrint(QString(), 0) && document.PrintOut(1, 0) && document.EndPrint();
    document.Close();
    return printed;
}

// A template that does not open is passed over, as the label printer always did; a job the
// printer refuses is said at the end, so that a failed print never reads "Print Finished".
void frmLabels::imgPrint_Click() {
    // One document from the factory serves every job of this click.
    std::unique_ptr<LabelDocument> document = m_makeDocument();
    const QString model = m_cboModel->currentText();
    const QString serial = m_txtSerialNumber->text();
    // Stays true when neither box is ticked, so a click with nothing to print still reports Print
    // Finished.
    bool printed = true;
    if (m_chbPacking->isChecked())
        printed = printLabel(*document, BoxTemplate,
                             {{u"txtDescription"_s, m_txtDescription->text()},
                              {u"barcodeModel"_s, model},
                              {u"barcodeSerialNumber"_s, serial},
                              {u"barcodeFirmware"_s, m_txtFirmware->text()},
                              {u"barcodeMAC"_s, m_txtMAC->text()}},
                             u"Printing Box Label..."_s);
    // The loop stops at the first refused label. With a count of 5 and the third refused, labels 4
    // and 5 are not tried. A refused box label also leaves `printed` false, so no serial label is
    // tried.
    if (m_chbSerial->isChecked())
        for (int label = 1; printed && label <= m_serialCount; ++label)
            printed =
                printLabel(*document, SerialTemplate,
                           {{u"txtModel"_s, model}, {u"barcodeSerialNumber"_s, serial}},
                           u"Printing Serial Number ...%1 of %2"_s.arg(label).arg(m_serialCount));
    if (printed) {
        showProgress(u"Print Finished"_s);
        return;
    }
    showProgress(u"Print Failed"_s);
    // A refusal is both logged through the reporter and shown in a message box, each with the
    // document's lastError text.
    m_app.reporter.subReportError(false, u"frmLabels"_s, u"imgPrint_Click"_s, QString(), 0,
                                  document->lastError());
    platform::dialogs().messageBox(u"The labels were not printed: "_s + document->lastError(),
                                   platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Critical,
                                   u"Labels"_s);
}

void subFormStartLables(state::AppContext& app, QWidget* owner,
                        const clock_service::ClockTestIdentity& lastTested) {
    // The factory makes a QtLabelDocument with an empty target, so labels go to the system's
    // default printer. The window lives on the stack and is gone once this returns.
    frmLabels window(
        app, lastTested, [] { return std::make_unique<QtLabelDocument>(LabelPrintTarget{}); },
        owner);
    // Opened from inside the clock test: its loop's ticks count as inside the test.
    const platform::EventTurn turn;
    // Blocks until the dialog closes; Back closes it through reject.
    window.exec();
}

} // namespace kl::windows::factory_tools
