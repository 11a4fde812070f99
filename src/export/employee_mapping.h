#pragma once

#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

namespace kl::exporting {

// The mapping file in the data folder: card, payroll ID, RITEQ site value per line.
inline const QString EmployeeMappingFileName = QStringLiteral("employee_mapping.txt");

// One employee as the RITEQ v2 export sees it: the card from Employee.txt and the payroll ID
// and site value that employee_mapping.txt gives that card.
struct RiteqEmployee {
    QString CardId;
    QString PayrollId;
    QString SiteClockMask;
};

// The employees in employee-file order, found by card without regard to case.
class RiteqEmployeeTable {
public:
    // Starts over with these cards, in this order, without payroll IDs or site values.
    void reset(const QStringList& cardIds);
    // Clears every employee's payroll ID and site value.
    void clearMapping();
    // The first employee whose card equals `card` without regard to case; null when none.
    RiteqEmployee* findFirst(const QString& card);
    const RiteqEmployee* findFirst(const QString& card) const;

private:
    std::vector<RiteqEmployee> m_employees;
    QHash<QString, qsizetype> m_firstByFoldedCard;
};

// Employee.txt as the RITEQ v2 export needs it. The employee table belongs to the settings
// store, which supplies the reader; until it does, NoEmployeeFile answers that there is none.
class EmployeeFileReader {
public:
    virtual ~EmployeeFileReader() = default;
    // Reloads Employee.txt of the data folder and gives every employee's card in table order.
    // False when the file does not exist or could not be read to its end.
    virtual bool blnGetEmployeeFile(QStringList& cardIds) = 0;
};

class NoEmployeeFile final : public EmployeeFileReader {
public:
    bool blnGetEmployeeFile(QStringList& cardIds) override;
};

// Reads employee_mapping.txt of `dataFolder` into `employees`: every employee's payroll ID
// and site value are cleared first; then each line of exactly three fields (and at least 4
// characters) gives its payroll ID and site value to the first employee with that card, a
// later line for the same card overwriting an earlier one. Values are kept as they stand.
// False when the file does not exist or cannot be read.
bool blnGetRiteqEmployeeMappingDetails(const QString& dataFolder, RiteqEmployeeTable& employees);

} // namespace kl::exporting
