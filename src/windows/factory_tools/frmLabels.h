#pragma once

#include <QDialog>

#include "clock_service/clock_test_report.h"
#include "windows/factory_tools/label_printer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kl::state {
struct AppContext;
}

namespace kl::windows::factory_tools {

// "Lables": prints a tested clock's box label and its small serial-number labels from the
// label templates in the data folder. Each opening starts afresh: two serial labels, no
// description, the S/N, F/W and MAC the last clock test read.
class frmLabels final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLabels)

public:
    // The most serial labels one print makes.
    static constexpr int MaxSerialLabels = 99;

    frmLabels(state::AppContext& app, const clock_service::ClockTestIdentity& lastTested,
              LabelDocumentFactory makeDocument, QWidget* parent = nullptr);

    // Prints the box label when ticked, then the serial labels when ticked, one job each.
    void imgPrint_Click();
    int serialLabelCount() const { return m_serialCount; }

private:
    void Form_Load(const clock_service::ClockTestIdentity& lastTested);
    void showProgress(const QString& text);
    // One job of the template at `fileName` with `fields` (name, text) in order; false when
    // the printer refused it. A template that does not open is passed over.
    bool printLabel(LabelDocument& document, const QString& fileName,
                    const QList<QPair<QString, QString>>& fields, const QString& progress);
    void stepSerialCount(int step);

    state::AppContext& m_app;
    LabelDocumentFactory m_makeDocument;
    int m_serialCount = 2;
    QComboBox* m_cboModel = nullptr;
    QLineEdit* m_txtDescription = nullptr;
    QLineEdit* m_txtSerialNumber = nullptr;
    QLineEdit* m_txtFirmware = nullptr;
    QLineEdit* m_txtMAC = nullptr;
    QCheckBox* m_chbPacking = nullptr;
    QCheckBox* m_chbSerial = nullptr;
    QLineEdit* m_txtNoSerials = nullptr;
    QListWidget* m_lstDocuments = nullptr;
    QLabel* m_lblPrint = nullptr;
};

// Opens the label window over `owner` and returns when it has closed; its labels go to the
// system's default printer.
void subFormStartLables(state::AppContext& app, QWidget* owner,
                        const clock_service::ClockTestIdentity& lastTested);

} // namespace kl::windows::factory_tools
