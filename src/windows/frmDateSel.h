#pragma once

#include <QDateTime>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;

namespace kl::base {
class ErrorReporter;
}

namespace kl::windows {

// The date dialog: the user picks a day on the calendar or types one, then takes it with
// Select. The caller initialises it, shows it modally and reads pblnSelMade and pdateSel.
class frmDateSel final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDateSel)

public:
    explicit frmDateSel(base::ErrorReporter& reporter, QWidget* owner = nullptr);

    // Clears the last result; a text that is a date goes into the text box as
    // "dd-mmm-yyyy" and onto the calendar, anything else leaves the box as it is and puts
    // the calendar on today.
    void psubFormInit(const QString& dateText);

    // True when a date was taken with Select since the last initialisation.
    bool pblnSelMade() const { return m_selMade; }
    // The date taken; meaningful only while pblnSelMade() is true.
    QDateTime pdateSel() const { return m_dateSel; }

private:
    void showDate(const QDate& date);
    void MonthView1_DateClick(const QDate& date);
    void cmdSelectToday_Click();
    void cmdSelect_Click();

    base::ErrorReporter& m_reporter;
    QCalendarWidget* m_monthView;
    QLineEdit* m_txtCurrCalDate;
    bool m_selMade = false;
    QDateTime m_dateSel;
};

} // namespace kl::windows
