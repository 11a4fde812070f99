/*
 * A modal dialog for choosing one date. Calendar clicks and Select Today both go through showDate,
 * which moves the calendar and writes the day into the text box as dd-MMM-yyyy. Select parses the
 * box's text, not the calendar, so a date typed or edited by hand is the one taken. psubFormInit
 * must run before each showing to clear the earlier result and set the starting day. A bad date is
 * reported and keeps the dialog open, and Close rejects without touching the result.
 */
#include "windows/frmDateSel.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/error_reporter.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
#include "windows/caption_fit.h"
#include "windows/frmInvisible.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

// Always used with QLocale::c(), so month abbreviations stay English whatever the user's locale; 5
// March 2024 shows as "05-Mar-2024".
const QString DateFormat = QStringLiteral("dd-MMM-yyyy");

// As laid out, or wider where the box's font needs it for the date of any month.
int dateBoxWidth(const QLineEdit* box) {
    // Day 28 exists in every month, and year 2000 has four digits like any current year. Measuring
    // all twelve abbreviations therefore finds the widest month name at full day width.
    int width = pixelsFromTwips(1770);
    for (int month = 1; month <= 12; ++month)
        width = std::max(
            width, widthForText(box, QLocale::c().toString(QDate(2000, month, 28), DateFormat)));
    return width;
}

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    subDrawButton(button, QStringLiteral("StdButton"));
    // A fixed size keeps the layout from stretching the buttons across the row.
    button->setFixedSize(
        sizeShowingCaptions(button, QSize(pixelsFromTwips(1500), pixelsFromTwips(375))));
    return button;
}

} // namespace

frmDateSel::frmDateSel(base::ErrorReporter& reporter, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_reporter(reporter),
      m_monthView(new QCalendarWidget(this)), m_txtCurrCalDate(new QLineEdit(this)) {
    setObjectName(QStringLiteral("frmDateSel"));
    setWindowTitle(QStringLiteral("Date Selection"));
    m_monthView->setObjectName(QStringLiteral("MonthView1"));
    m_txtCurrCalDate->setObjectName(QStringLiteral("txtCurrCalDate"));
    m_txtCurrCalDate->setFixedWidth(dateBoxWidth(m_txtCurrCalDate));

    // The window background and the calendar's day cells both take the content colour.
    const QColor content = frmInvisible::get().lblFormContenceColour.back;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, content);
    setPalette(palette);
    QPalette calendarPalette = m_monthView->palette();
    calendarPalette.setColor(QPalette::Base, content);
    m_monthView->setPalette(calendarPalette);
    QFont bold = m_monthView->font();
    bold.setBold(true);
    m_monthView->setFont(bold);

    auto* selectedRow = new QHBoxLayout;
    selectedRow->addStretch();
    selectedRow->addWidget(new QLabel(QStringLiteral("Currently selected date"), this));
    selectedRow->addWidget(m_txtCurrCalDate);
    auto* buttonRow = new QHBoxLayout;
    auto* today = makeButton(QStringLiteral("Select Today"), "cmdSelectToday", this);
    auto* select = makeButton(QStringLiteral("Select"), "cmdSelect", this);
    auto* close = makeButton(QStringLiteral("Close"), "cmdClose", this);
    buttonRow->addWidget(today);
    buttonRow->addWidget(select);
    buttonRow->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the calendar all the spare height, so the date row and button row
    // keep their natural height.
    layout->addWidget(m_monthView, 1);
    layout->addLayout(selectedRow);
    layout->addLayout(buttonRow);
    setFixedSize(sizeShowingCaptions(this, QSize(pixelsFromTwips(5940), pixelsFromTwips(5565))));

    connect(m_monthView, &QCalendarWidget::clicked, this, &frmDateSel::MonthView1_DateClick);
    connect(today, &QPushButton::clicked, this, &frmDateSel::cmdSelectToday_Click);
    connect(select, &QPushButton::clicked, this, &frmDateSel::cmdSelect_Click);
    // Close only rejects; the previous result fields stay as psubFormInit left them.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDateSel::psubFormInit(const QString& dateText) {
    // Cleared first, so a dialog reused after an earlier Select does not report that old date when
    // the user closes it.
    m_selMade = false;
    bool valid = false;
    const QDateTime date = base::funcStrToDate(dateText, valid);
    // On an invalid text the calendar shows today while the box keeps its old text. The two can
    // then disagree, and Select takes the box.
    if (valid)
        showDate(date.date());
    else
        m_monthView->setSelectedDate(platform::Clock::today());
}

void frmDateSel::showDate(const QDate& date) {
    m_monthView->setSelectedDate(date);
    m_txtCurrCalDate->setText(QLocale::c().toString(date, DateFormat));
}

void frmDateSel::MonthView1_DateClick(const QDate& date) {
    showDate(date);
}

void frmDateSel::cmdSelectToday_Click() {
    showDate(platform::Clock::today());
}

// Takes the typed date; the dialog then hides, ending the caller's modal wait, and stays
// loaded so that the caller can read the result.
void frmDateSel::cmdSelect_Click() {
    bool valid = false;
    // Surrounding spaces are dropped before parsing.
    const QDateTime date = base::funcStrToDate(m_txtCurrCalDate->text().trimmed(), valid);
    if (!valid) {
        // Focus goes back to the box before the message, so the user can correct the text as soon
        // as it closes.
        m_txtCurrCalDate->setFocus();
        m_reporter.subMsgCritical(QStringLiteral("Value cannot be recognised as a valid date"),
                                  QStringLiteral("Select"));
        return;
    }
    // Both results are set before accept(), which ends the caller's modal wait, so they are ready
    // when the caller reads them.
    m_selMade = true;
    m_dateSel = date;
    accept();
}

} // namespace kl::windows
