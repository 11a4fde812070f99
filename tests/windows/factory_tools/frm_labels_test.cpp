/*
 * Tests the label window. The fixture fills a data folder with two templates and models.txt, then
 * opens frmLabels with a document factory. The window calls the factory when it prints, so each
 * test picks either a RecordingDocument, which keeps every job in `jobs`, or a QtLabelDocument
 * that writes PDFs or asks a named printer. The window's progress caption `lblPrint` is checked
 * during and after printing, and ScriptedDialogs records every message box.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

#include "state/app_context.h"
#include "support/generous_wait.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "windows/factory_tools/frmLabels.h"

namespace kl::test {
namespace {

using windows::factory_tools::LabelDocument;
using windows::factory_tools::LabelField;
using windows::factory_tools::QtLabelDocument;

// One print job as the label printer received it.
struct PrintJob {
    QString templateName;
    QStringList fields; // "name=text", in the order they were set
    QString caption;    // the window's progress text when the job began
    int copies = 0;
};

// A label printer that keeps each job, and the window's caption when the job began.
class RecordingDocument final : public LabelDocument {
public:
    // Holds references, not copies: the fixture fills `caption` only after the window is built,
    // and StartPrint reads the pointer's value at that time.
    RecordingDocument(QList<PrintJob>& jobs, const QLabel*& caption)
        : m_jobs(jobs), m_caption(caption) {}

    // Starts a new job named after the template file, with no fields and zero copies. Fields left
    // from an earlier job are removed only by Close.
    bool Open(const QString& path) override {
        m_open = QFileInfo::exists(path);
        m_job = {QFileInfo(path).fileName(), {}, {}, 0};
        return m_open;
    }
    // A name asked for twice gets a second entry. The window writes Text through the returned
    // pointer, and EndPrint reads it back.
    LabelField* GetObject(const QString& name) override {
        m_fields.push_back({name, {}});
        return &m_fields.back();
    }
    bool StartPrint(const QString&, int) override {
        // The caption is taken when the job starts, so each job keeps the progress text shown for
        // it, e.g. "Printing Serial Number ...2 of 3".
        m_job.caption = m_caption->text();
        return true;
    }
    bool PrintOut(int copies, int) override {
        m_job.copies = copies;
        return true;
    }
    // Writes each field as name=text, in the order GetObject was called. This matches the
    // template's line order in the tests below.
    bool EndPrint() override {
        for (const LabelField& field : m_fields)
            m_job.fields << field.name + "=" + field.Text;
        m_jobs << m_job;
        return true;
    }
    // Empties the fields so the next Open begins a job without the previous label's fields.
    void Close() override { m_fields.clear(); }
    QString lastError() const override { return {}; }

private:
    QList<PrintJob>& m_jobs;
    const QLabel*& m_caption;
    // A std::list, so pointers handed out by GetObject stay valid as more fields are added.
    std::list<LabelField> m_fields;
    PrintJob m_job;
    bool m_open = false;
};

// The label window of a clock test that read S/N "TC7-0042", F/W "2.1.7" and a MAC, with
// both templates and models.txt in the data folder.
class FrmLabelsTest : public ::testing::Test {
protected:
    // Only import/export folder 0 is set. Lines in the templates name the fields the window fills.
    // The Serial template's "#" line is not among the fields the tests expect. models.txt uses
    // CRLF lines of "model,description".
    FrmLabelsTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        folder.writeFile("data/Tempovant_R5_Packing.lbx",
                         "txtDescription\nbarcodeModel\nbarcodeSerialNumber\nbarcodeFirmware\n"
                         "barcodeMAC\n");
        folder.writeFile("data/Tempovant_R5_Serial.lbx", "# small label\ntxtModel\n"
                                                         "barcodeSerialNumber\n");
        folder.writeFile("data/models.txt", "Z7-UZI,Face clock\r\nR5-PROX,Card clock\r\n");
    }

    // By default every print gets a fresh RecordingDocument that feeds the same `jobs`. The
    // identity's first field is left empty.
    void open(windows::factory_tools::LabelDocumentFactory factory = {}) {
        if (!factory)
            factory = [this] {
                return std::make_unique<RecordingDocument>(jobs, caption);
            };
        window = std::make_unique<windows::factory_tools::frmLabels>(
            app, clock_service::ClockTestIdentity{"", "TC7-0042", "2.1.7", "00-1A-2B-3C-4D-5E"},
            std::move(factory));
        caption = window->findChild<QLabel*>("lblPrint");
    }
    // Uses EXPECT rather than ASSERT, so a missing widget is reported with its name while the test
    // carries on.
    template <typename Widget = QWidget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* name) { control<QToolButton>(name)->click(); }

    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    state::AppContext app;
    QList<PrintJob> jobs;
    const QLabel* caption = nullptr;
    std::unique_ptr<windows::factory_tools::frmLabels> window;
};

// Only the entry whose file exists is listed, and it is selected. The label count starts at 2.
TEST_F(FrmLabelsTest, OpensWithTheTestedClocksFacts) {
    folder.writeFile("data/documents.txt", "Manual," + folder.filePath("data/models.txt").toUtf8() +
                                               "\r\nMissing," +
                                               folder.filePath("nowhere.pdf").toUtf8() + "\r\n");
    open();
    EXPECT_EQ(window->windowTitle(), "Labels");
    EXPECT_EQ(control<QLineEdit>("txtSerialNumber")->text(), "TC7-0042");
    EXPECT_EQ(control<QLineEdit>("txtFirmware")->text(), "2.1.7");
    EXPECT_EQ(control<QLineEdit>("txtMAC")->text(), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(control<QLineEdit>("txtNoSerials")->text(), "2");
    auto* models = control<QComboBox>("cboModel");
    EXPECT_EQ(models->count(), 3);
    EXPECT_EQ(models->currentText(), "-Not set-");
    auto* documents = control<QListWidget>("lstDocuments");
    ASSERT_EQ(documents->count(), 1);
    EXPECT_EQ(documents->item(0)->text(), "Manual");
    EXPECT_EQ(documents->currentRow(), 0);
}

// Starting from 2, one Up click makes 3 serial labels, so 1 box job plus 3 serial jobs gives 4.
// The model combo's typed text is printed as it stands.
TEST_F(FrmLabelsTest, OneBoxLabelThenEachSerialLabelAsAJobOfItsOwn) {
    open();
    control<QComboBox>("cboModel")->setCurrentText("Z7-UZI custom");
    control<QLineEdit>("txtDescription")->setText("Face clock, black");
    click("updownSerialsUp");
    window->imgPrint_Click();

    ASSERT_EQ(jobs.size(), 4);
    EXPECT_EQ(jobs[0].templateName, "Tempovant_R5_Packing.lbx");
    EXPECT_EQ(jobs[0].fields,
              QStringList({"txtDescription=Face clock, black", "barcodeModel=Z7-UZI custom",
                           "barcodeSerialNumber=TC7-0042", "barcodeFirmware=2.1.7",
                           "barcodeMAC=00-1A-2B-3C-4D-5E"}));
    EXPECT_EQ(jobs[0].caption, "Printing Box Label...");
    // Each serial label is a separate job of one copy, and its caption counts from 1 to 3.
    for (int label = 1; label <= 3; ++label) {
        const PrintJob& job = jobs[label];
        EXPECT_EQ(job.templateName, "Tempovant_R5_Serial.lbx");
        EXPECT_EQ(job.fields,
                  QStringList({"txtModel=Z7-UZI custom", "barcodeSerialNumber=TC7-0042"}));
        EXPECT_EQ(job.caption, QString("Printing Serial Number ...%1 of 3").arg(label));
        EXPECT_EQ(job.copies, 1);
    }
    EXPECT_EQ(caption->text(), "Print Finished");
}

// Three Down clicks from 2 stop at 1, so 1 is the lower bound. With both boxes unticked nothing
// prints, yet the caption still reads "Print Finished".
TEST_F(FrmLabelsTest, TicksCountAndMissingTemplatesDecideTheJobs) {
    open();
    for (int click = 0; click < 3; ++click)
        this->click("updownSerialsDown");
    EXPECT_EQ(window->serialLabelCount(), 1);
    EXPECT_EQ(control<QLineEdit>("txtNoSerials")->text(), "1");

    control<QCheckBox>("chbPacking")->setChecked(false);
    control<QCheckBox>("chbSerial")->setChecked(false);
    window->imgPrint_Click();
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(caption->text(), "Print Finished");

    // A template that is not there is passed over without a word.
    QFile::remove(folder.filePath("data/Tempovant_R5_Packing.lbx"));
    // Only the serial job remains, and the untouched model prints as "-Not set-".
    control<QCheckBox>("chbPacking")->setChecked(true);
    control<QCheckBox>("chbSerial")->setChecked(true);
    window->imgPrint_Click();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].templateName, "Tempovant_R5_Serial.lbx");
    EXPECT_EQ(jobs[0].fields, QStringList({"txtModel=-Not set-", "barcodeSerialNumber=TC7-0042"}));
    EXPECT_EQ(caption->text(), "Print Finished");
    EXPECT_TRUE(dialogs.asked().empty());
}

// The labels printed to PDF files hold the texts the window set.
TEST_F(FrmLabelsTest, PrintedLabelsHoldTheSerialNumber) {
    // Needs pdftotext on PATH to read the PDFs back as text.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is missing: run "
                                         "scripts/install-deps --tests";
    const QString pdfFolder = folder.filePath("labels");
    QDir().mkpath(pdfFolder);
    // With a folder and no printer name, each job becomes a PDF in that folder. With 2 serial
    // labels this gives label1.pdf for the box label and label2/label3 for the serials.
    open([pdfFolder] {
        return std::make_unique<QtLabelDocument>(
            windows::factory_tools::LabelPrintTarget{{}, pdfFolder});
    });
    window->imgPrint_Click();
    EXPECT_EQ(caption->text(), "Print Finished");

    const QStringList printed = QDir(pdfFolder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    EXPECT_EQ(printed, QStringList({"label1.pdf", "label2.pdf", "label3.pdf"}));
    for (const QString& file : printed) {
        QProcess text;
        text.start(pdftotext, {QDir(pdfFolder).filePath(file), "-"});
        // Waits for pdftotext at most GenerousWaitMs. The "-" argument sends its text to standard
        // output.
        ASSERT_TRUE(text.waitForFinished(kl::test::GenerousWaitMs));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(content.contains("TC7-0042"))
            << file.toStdString() << ": " << content.toStdString();
        // Only the box label carries the MAC field.
        if (file == "label1.pdf") {
            EXPECT_TRUE(content.contains("00-1A-2B-3C-4D-5E")) << content.toStdString();
        }
    }
}

// A printer that cannot take the job is said, never covered by "Print Finished".
TEST_F(FrmLabelsTest, APrinterThatRefusesIsReported) {
    // A printer name that does not exist makes printing fail. The caption then reads "Print
    // Failed" and one "Labels" box gives the reason.
    open([] {
        return std::make_unique<QtLabelDocument>(
            windows::factory_tools::LabelPrintTarget{"kestrelink-no-such-printer", {}});
    });
    window->imgPrint_Click();
    EXPECT_EQ(caption->text(), "Print Failed");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Labels");
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith("The labels were not printed: "));
}

} // namespace
} // namespace kl::test
