#include "export/employee_mapping.h"

#include <QFile>

#include "export/destination_file.h"

namespace kl::exporting {

void RiteqEmployeeTable::reset(const QStringList& cardIds) {
    m_employees.clear();
    m_firstByFoldedCard.clear();
    m_employees.reserve(cardIds.size());
    for (const QString& card : cardIds) {
        const QString folded = card.toCaseFolded();
        if (!m_firstByFoldedCard.contains(folded))
            m_firstByFoldedCard.insert(folded, qsizetype(m_employees.size()));
        m_employees.push_back({card, {}, {}});
    }
}

void RiteqEmployeeTable::clearMapping() {
    for (RiteqEmployee& employee : m_employees) {
        employee.PayrollId.clear();
        employee.SiteClockMask.clear();
    }
}

RiteqEmployee* RiteqEmployeeTable::findFirst(const QString& card) {
    const auto found = m_firstByFoldedCard.constFind(card.toCaseFolded());
    return found == m_firstByFoldedCard.cend() ? nullptr : &m_employees[*found];
}

const RiteqEmployee* RiteqEmployeeTable::findFirst(const QString& card) const {
    return const_cast<RiteqEmployeeTable*>(this)->findFirst(card);
}

bool NoEmployeeFile::blnGetEmployeeFile(QStringList& cardIds) {
    cardIds.clear();
    return false;
}

bool blnGetRiteqEmployeeMappingDetails(const QString& dataFolder, RiteqEmployeeTable& employees) {
    employees.clearMapping();
    QFile file(destinationPath(dataFolder, EmployeeMappingFileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList columns = QString::fromLatin1(line).split(QLatin1Char(','));
        if (line.size() < 4 || columns.size() != 3)
            continue;
        if (RiteqEmployee* employee = employees.findFirst(columns[0])) {
            employee->PayrollId = columns[1];
            employee->SiteClockMask = columns[2];
        }
    }
    return true;
}

} // namespace kl::exporting
