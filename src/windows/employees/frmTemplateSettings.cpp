/*
 * Shows one user's template 0, read from the biometric images folder, and writes a changed PIN,
 * user type and security level back through the template file rules. Construction builds a grid of
 * values, a hidden warning frame and a hidden Save picture, wires the editors, then reads the file
 * under a loading scope so that nothing read counts as a change. Each editor signal outside
 * loading marks the window changed and shows Save; the two combos also set a touched flag. A save
 * validates the PIN, decides for each combo whether to write its value at all and passes the edit
 * to the file rules. On success the written values become the new read ones.
 */
#include "windows/employees/frmTemplateSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "model/employee_record.h"
#include "settings/bio_file_names.h"
#include "state/app_context.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"
#include "windows/main_window.h"
#include "windows/schedule_settings/form_helpers.h"

namespace kl::windows::employees {

using namespace Qt::StringLiterals;
using kl::employees::TemplateChoice;
using kl::employees::TemplateEdit;
using schedule_settings::named;
using windows::schedule_settings::pictureButton;

namespace {

// Window name for the base class and the source given in error reports.
const QString ModuleName = u"frmTemplateSettings"_s;

// Clears first, so a second fill replaces the entries rather than adding to them. Each entry's
// value rides as item data, which chosenValue reads back.
void fillChoices(QComboBox* combo, const QList<TemplateChoice>& choices) {
    combo->clear();
    for (const TemplateChoice& choice : choices)
        combo->addItem(choice.text, choice.value);
}

} // namespace

frmTemplateSettings::frmTemplateSettings(state::AppContext& app,
                                         const model::EmployeeRecord& employee, QWidget* parent)
    : SettingsWindow(app, ModuleName, u"Template Settings"_s, parent), m_cardId(employee.CardId),
      m_name(employee.Name) {
    LoadingScope loading(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Close"_s, false, HelpButton::OwnPicture));
    m_lblHeading->setText(u"Template Settings"_s);
    m_cmdCloseSettings->setToolTip(u"Close"_s);
    layout->addWidget(buildProfileFrame());
    layout->addStretch(1);
    applyWindowColours();
    // Wiring comes before loading. This loading scope, plus the one in subLoadSettings, keeps the
    // fill from marking the window changed or the combos touched.
    connectReactions();
    subLoadSettings();
}

int frmTemplateSettings::helpTopic() const {
    return app::HtmlHelpContexts::frmTemplateSettings;
}

// The label is created without a parent; adding it to the grid gives it one.
QLabel* frmTemplateSettings::valueLabel(const QString& name) {
    auto* label = named<QLabel>(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAutoFillBackground(true);
    label->setMinimumWidth(240);
    return label;
}

QWidget* frmTemplateSettings::buildProfileFrame() {
    m_lblName = valueLabel(u"lblName"_s);
    m_lblUserID = valueLabel(u"lblUserID"_s);
    m_txtPINNumber = named<QLineEdit>(u"txtPINNumber"_s);
    m_txtPINNumber->setEchoMode(QLineEdit::Password);
    m_cboUserType = named<QComboBox>(u"cboUserType"_s);
    m_cboSecuritySetting = named<QComboBox>(u"cboSecuritySetting"_s);
    m_lblType = valueLabel(u"lblType"_s);
    m_lblFileSize = valueLabel(u"lblFileSize"_s);
    m_lblFileDate = valueLabel(u"lblFileDate"_s);

    auto* grid = new QGridLayout;
    // Each pair becomes one grid row: the caption in column 0 and its control in column 1.
    const std::pair<const char16_t*, QWidget*> rows[] = {
        {u"Name:", m_lblName},
        {u"User ID:", m_lblUserID},
        {u"PIN Number:", m_txtPINNumber},
        {u"User Type:", m_cboUserType},
        {u"Security Level:", m_cboSecuritySetting},
        {u"Type:", m_lblType},
        {u"Size:", m_lblFileSize},
        {u"Last Archived:", m_lblFileDate},
    };
    int row = 0;
    for (const auto& [title, control] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf16(title)), row, 0);
        grid->addWidget(control, row++, 1);
    }
    // The empty third column takes the spare width, which keeps the value controls at their own
    // width on the left.
    grid->setColumnStretch(2, 1);

    m_frameProblem = named<QGroupBox>(u"frameProblem"_s, u"Security Problem! "_s);
    auto* warning = new QLabel(m_frameProblem);
    warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* problemRow = new QHBoxLayout(m_frameProblem);
    problemRow->addWidget(warning);
    problemRow->addWidget(
        new QLabel(u"File ID DOES NOT MATCH  Template ID Profile (file renamed)"_s, m_frameProblem),
        1);
    // Only showFileProblem shows it, when the user ID does not match.
    m_frameProblem->hide();

    m_imgSave =
        pictureButton(u"imgSave"_s, QStyle::SP_DialogSaveButton, style(), u"Save Changes"_s);
    // Stays hidden until the first edit outside loading; a successful save hides it again.
    m_imgSave->hide();
    QToolButton* help =
        pictureButton(u"imgHelp"_s, QStyle::SP_DialogHelpButton, style(), u"Online help"_s);
    // The help picture is wired here rather than in connectReactions, because only this method
    // holds its pointer.
    connect(help, &QToolButton::clicked, this,
            [this] { app::subShowHelpTopic(m_app, helpTopic(), objectName()); });
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addWidget(help, 0, Qt::AlignHCenter);
    helpColumn->addWidget(new QLabel(u"Help"_s), 0, Qt::AlignHCenter);
    auto* pictures = new QHBoxLayout;
    pictures->addStretch(1);
    pictures->addWidget(m_imgSave, 0, Qt::AlignTop);
    pictures->addLayout(helpColumn);

    auto* frame = named<QGroupBox>(u"frameProfile"_s, u"Profile"_s);
    auto* column = new QVBoxLayout(frame);
    column->addLayout(grid);
    column->addWidget(m_frameProblem);
    column->addLayout(pictures);
    return frame;
}

void frmTemplateSettings::connectReactions() {
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmTemplateSettings::cmdCloseSettings_Click);
    connect(m_imgSave, &QToolButton::clicked, this, &frmTemplateSettings::imgSave_Click);
    connect(m_txtPINNumber, &QLineEdit::textChanged, this,
            &frmTemplateSettings::markTemplateChanged);
    // The touched flag records only a pick by the user. selectChoice also changes the index during
    // loading, and that must not count.
    connect(m_cboUserType, &QComboBox::currentIndexChanged, this, [this] {
        if (!formLoading())
            m_userTypeTouched = true;
        // markTemplateChanged does its own loading check, so it is called in both cases.
        markTemplateChanged();
    });
    connect(m_cboSecuritySetting, &QComboBox::currentIndexChanged, this, [this] {
        if (!formLoading())
            m_securityTouched = true;
        markTemplateChanged();
    });
}

void frmTemplateSettings::markTemplateChanged() {
    // setText and setCurrentIndex during loading raise the same signals as a user edit; this
    // return filters them out.
    if (formLoading())
        return;
    markChanged();
    m_imgSave->show();
}

void frmTemplateSettings::subLoadSettings() {
    LoadingScope loading(*this);
    fillChoices(m_cboUserType, kl::employees::templateUserTypes());
    fillChoices(m_cboSecuritySetting, kl::employees::templateSecurityLevels());
    // The name shows only when the file was read; otherwise the label stays blank.
    if (blnReadPacketFromBioFile())
        m_lblName->setText(m_name);
    // Once a file is read, the user ID label holds the template's number, compared here with the
    // card ID ignoring case. E.g. card "1234" with userId 1234 gives "1234" on both sides, so the
    // frame stays hidden. When nothing was read the label is empty, so any non-empty card ID shows
    // the warning.
    showFileProblem(m_cardId.compare(m_lblUserID->text(), Qt::CaseInsensitive) == 0);
    // With no template read both choices show what a zeroed template would hold.
    selectChoice(m_cboSecuritySetting, kl::employees::templateSecurityLevels(),
                 m_readSecurityLevel.value_or(0));
    selectChoice(m_cboUserType, kl::employees::templateUserTypes(), m_readUserType.value_or(0));
}

// Reads the user's plain template 0, "<card>_0.tem" exactly, so an ANSI378 file of the same
// finger or another user's file whose card begins with the same digits is never shown.
bool frmTemplateSettings::blnReadPacketFromBioFile() {
    kl::employees::TemplateZeroFile file;
    QString failure;
    // On failure the rule gives its reason in `failure`, and the labels and read values stay
    // empty.
    if (!kl::employees::blnReadPacketFromBioFile(settings::bioImagesFolder(m_app.settings),
                                                 m_cardId, file, failure)) {
        // The card ID goes into the procedure name, so the report names the user; the error number
        // is 0.
        m_app.reporter.subReportError(false, ModuleName,
                                      u"blnReadPacketFromBioFile("_s + m_cardId + u')', QString(),
                                      0, failure);
        return false;
    }
    m_lblFileDate->setText(file.modified);
    m_lblFileSize->setText(QString::number(file.length) + u" (bytes)"_s);
    m_lblType->setText(kl::employees::templateTypeText(file.length));
    // These become what selectChoice shows and what chosenValue compares against.
    m_readSecurityLevel = file.settings.securityLevel;
    m_readUserType = file.settings.userType;
    // A PIN of 0 shows as an empty field rather than "0".
    m_txtPINNumber->setText(file.settings.pin > 0 ? QString::number(file.settings.pin) : QString());
    // userId is written as a plain number, and this is the text subLoadSettings compares with the
    // card ID.
    m_lblUserID->setText(QString::number(file.settings.userId));
    return true;
}

void frmTemplateSettings::showFileProblem(bool matches) {
    m_frameProblem->setVisible(!matches);
    if (!matches)
        setBackColour(m_lblUserID, frmInvisible::get().lblWarnColour.back);
}

// Selects the entry of `value`; a value the list does not know shows the first entry.
void frmTemplateSettings::selectChoice(QComboBox* combo, const QList<TemplateChoice>& choices,
                                       std::optional<quint8> value) {
    const std::optional<qsizetype> index =
        value ? kl::employees::choiceIndexOf(choices, *value) : std::nullopt;
    // choiceIndexOf gives no index for a value the list lacks, and a missing value gives none
    // either; both cases land on entry 0.
    combo->setCurrentIndex(static_cast<int>(index.value_or(0)));
}

// The value a save writes for one choice: the chosen entry once the user picked one, or when
// it shows what the template holds. A byte the list does not know, or one never read, is
// left as each file holds it rather than replaced by the entry shown in its place.
std::optional<quint8> frmTemplateSettings::chosenValue(QComboBox* combo, bool touched,
                                                       std::optional<quint8> readValue) const {
    // E.g. the template held 9 and the list has no 9, so the combo shows its first entry, say
    // value 1. Untouched, 9 differs from 1, so nothing is returned and each file keeps 9. If it
    // held 2 and shows 2, an untouched combo still returns 2.
    const auto chosen = static_cast<quint8>(combo->currentData().toUInt());
    if (touched || (readValue && *readValue == chosen))
        return chosen;
    return std::nullopt;
}

bool frmTemplateSettings::subValidateData(TemplateEdit& edit) {
    // An empty message means the text passed; the call is also given edit.pin to fill.
    const QString message = kl::employees::validatePinText(m_txtPINNumber->text(), edit.pin);
    if (!message.isEmpty()) {
        // Focus moves to the PIN field before the box opens, so the user returns to the field that
        // needs correcting.
        m_txtPINNumber->setFocus();
        m_app.reporter.subMsgCritical(message, u"Validation"_s);
        return false;
    }
    // The choices are decided only after the PIN passes; a failed check returns an edit that is
    // never used.
    edit.userType = chosenValue(m_cboUserType, m_userTypeTouched, m_readUserType);
    edit.securityLevel = chosenValue(m_cboSecuritySetting, m_securityTouched, m_readSecurityLevel);
    return true;
}

void frmTemplateSettings::imgSave_Click() {
    // The result is not needed here: on failure saveSettings has already shown its box, and the
    // edits and the Save picture stay.
    saveSettings();
}

// The edits count as saved only once every plain template file of the user took them; a
// file that could not be replaced is named in a box and the window keeps its edits.
bool frmTemplateSettings::saveSettings() {
    TemplateEdit edit;
    if (!subValidateData(edit))
        return false;
    // Counts the files the rule managed to write; the count appears in the box when the save fails
    // part way.
    qsizetype written = 0;
    QString failure;
    if (!kl::employees::blnSaveChangesToBioFile(settings::bioImagesFolder(m_app.settings), m_cardId,
                                                edit, written, failure)) {
        m_app.reporter.subReportError(false, ModuleName,
                                      u"blnSaveChangesToBioFile("_s + m_cardId + u')', QString(), 0,
                                      failure);
        // Two messages: the report goes to the log, and the box tells the user the count and the
        // reason.
        m_app.reporter.subMsgCritical(
            u"The template files were not saved (%1 written).\r\n"_s.arg(written) + failure,
            saveQuestionTitle());
        return false;
    }
    // An empty value was not written, so the old read value stays. A written one becomes the new
    // baseline, so the next save's comparison in chosenValue uses what the files now hold.
    if (edit.userType)
        m_readUserType = edit.userType;
    if (edit.securityLevel)
        m_readSecurityLevel = edit.securityLevel;
    // The touched flags are cleared only after the files took the picks.
    m_userTypeTouched = false;
    m_securityTouched = false;
    clearChanged();
    m_imgSave->hide();
    return true;
}

frmTemplateSettings* subFormStartTemplateSettings(state::AppContext& app, MainWindow& host,
                                                  QWidget* caller, qsizetype employeeIndex) {
    // A row outside the table is rejected before anything is created; the caller gets null and
    // stays visible.
    if (employeeIndex < 0 || employeeIndex >= static_cast<qsizetype>(app.EmployeeTable.size())) {
        app.reporter.subReportError(
            false, ModuleName, u"subFormStartTemplateSettings()"_s, QString(), 0,
            u"No employee in row %1 of the employee table"_s.arg(employeeIndex));
        return nullptr;
    }
    // Created without a parent; addChildWindow hands the window to the host.
    auto* window = new frmTemplateSettings(app, app.EmployeeTable[employeeIndex]);
    host.addChildWindow(window);
    // psubFormInit receives the caller before it is hidden. A null caller is allowed and skips the
    // hide.
    window->psubFormInit(caller);
    if (caller)
        caller->hide();
    window->show();
    return window;
}

} // namespace kl::windows::employees
