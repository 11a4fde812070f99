#include "export/employee_mapping.h"

#include <QStringList>

#include "model/employee_record.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::exporting {

void EmployeeCardIndex::build(const std::vector<model::EmployeeRecord>& employees) {
    m_employees = &employees;
    m_firstByFoldedCard.clear();
    m_firstByFoldedCard.reserve(qsizetype(employees.size()));
    for (size_t i = 0; i < employees.size(); ++i) {
        const QString folded = employees[i].CardId.toCaseFolded();
        if (!m_firstByFoldedCard.contains(folded))
            m_firstByFoldedCard.insert(folded, qsizetype(i));
    }
}

qsizetype EmployeeCardIndex::firstIndexOf(const QString& card) const {
    return m_firstByFoldedCard.value(card.toCaseFolded(), -1);
}

const model::EmployeeRecord* EmployeeCardIndex::findFirst(const QString& card) const {
    const qsizetype index = firstIndexOf(card);
    return index < 0 ? nullptr : &(*m_employees)[size_t(index)];
}

bool blnGetRiteqEmployeeMappingDetails(state::AppContext& app, QString& failure) {
    for (model::EmployeeRecord& employee : app.EmployeeTable) {
        employee.PayrollId.clear();
        employee.SiteClockMask.clear();
    }
    QStringList lines;
    const QString path = settings::dataFilePath(app.settings, EmployeeMappingFileName);
    if (platform::readLatin1Lines(path, lines, failure) != platform::TextReadStatus::Read)
        return false;
    EmployeeCardIndex index;
    index.build(app.EmployeeTable);
    for (const QString& line : lines) {
        const QStringList columns = line.split(QLatin1Char(','));
        if (line.size() < 4 || columns.size() != 3)
            continue;
        const qsizetype employee = index.firstIndexOf(columns[0]);
        if (employee < 0)
            continue;
        app.EmployeeTable[size_t(employee)].PayrollId = columns[1];
        app.EmployeeTable[size_t(employee)].SiteClockMask = columns[2];
    }
    return true;
}

} // namespace kl::exporting
