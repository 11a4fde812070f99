#pragma once

#include <vector>

#include <QHash>
#include <QString>

namespace kl::model {

struct EmployeeRecord;

// Finds employees of an employee table by card without regard to case: the first employee in
// table order with that card, as every card lookup of the RITEQ exports does.
class EmployeeCardIndex {
public:
    // Indexes `employees`, which must outlive the index and keep its size.
    void build(const std::vector<EmployeeRecord>& employees);
    // The first employee whose card equals `card` without regard to case; null when none.
    const EmployeeRecord* findFirst(const QString& card) const;
    // Its position in the table; -1 when none.
    qsizetype firstIndexOf(const QString& card) const;

private:
    const std::vector<EmployeeRecord>* m_employees = nullptr;
    QHash<QString, qsizetype> m_firstByFoldedCard;
};

} // namespace kl::model
