/*
 * Maps each case-folded card to its first position in the table, so lookups ignore case and return
 * the first match in table order. findFirst turns that position into a pointer into the table
 * build last received, so build must run before any lookup.
 */
#include "model/employee_card_index.h"

#include "model/employee_record.h"

namespace kl::model {

void EmployeeCardIndex::build(const std::vector<EmployeeRecord>& employees) {
    m_employees = &employees;
    m_firstByFoldedCard.clear();
    m_firstByFoldedCard.reserve(qsizetype(employees.size()));
    for (size_t i = 0; i < employees.size(); ++i) {
        const QString folded = employees[i].CardId.toCaseFolded();
        // A later employee with the same folded card leaves the first one's position in place.
        if (!m_firstByFoldedCard.contains(folded))
            m_firstByFoldedCard.insert(folded, qsizetype(i));
    }
}

qsizetype EmployeeCardIndex::firstIndexOf(const QString& card) const {
    return m_firstByFoldedCard.value(card.toCaseFolded(), -1);
}

const EmployeeRecord* EmployeeCardIndex::findFirst(const QString& card) const {
    const qsizetype index = firstIndexOf(card);
    return index < 0 ? nullptr : &(*m_employees)[size_t(index)];
}

} // namespace kl::model
