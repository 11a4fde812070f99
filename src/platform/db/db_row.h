#pragma once

#include <QAnyStringView>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kl::platform::db {

// One row of a query's answer: the names of its columns, shared by every row of the answer,
// and their values. A column is found by its name in any letter case, the first of that name
// when two share it; a database NULL reads as a null value. A column that is not there reads
// as an invalid value and counts as NULL.
class DbRow {
public:
    DbRow() = default;
    DbRow(QStringList columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    qsizetype count() const { return m_values.size(); }
    // The position of the column `name`, or -1.
    qsizetype indexOf(QAnyStringView name) const {
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            if (QAnyStringView::compare(m_columns[i], name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QVariant value(qsizetype index) const { return m_values.value(index); }
    QVariant value(QAnyStringView name) const { return value(indexOf(name)); }
    bool isNull(qsizetype index) const { return value(index).isNull(); }
    bool isNull(QAnyStringView name) const { return isNull(indexOf(name)); }

private:
    QStringList m_columns;
    QVariantList m_values;
};

} // namespace kl::platform::db
