/*
 * Writes values as SQL text for the two database kinds it knows: apostrophes doubled inside text
 * literals, dates as each kind's literal, and bound statements written out for logs. The kind is
 * compared trimmed and without case, and any other kind gets an empty literal.
 */
#include "external_db/sql_text.h"

#include <array>

#include <QDateTime>
#include <QLocale>

#include "base/value_helpers.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

QString dateLiteral(const QDateTime& at, const QString& databaseType) {
    const QString kind = databaseType.trimmed();
    if (kind.compare(SqlServerDatabase, Qt::CaseInsensitive) == 0)
        return u"'"_s + QLocale::c().toString(at, u"yyyy-MM-dd HH:mm:ss"_s) + u"'"_s;
    if (kind.compare(AccessDatabase, Qt::CaseInsensitive) == 0)
        return u"CDate('"_s + QLocale::c().toString(at, u"dd-MMM-yyyy h:mm:ss"_s) + u"')"_s;
    return {};
}

} // namespace

QString strDBTextSet(const QString& text) {
    QString quoted = text;
    return quoted.replace(u"'"_s, u"''"_s);
}

QString funcDateConversion(const QString& text, const QString& databaseType) {
    bool valid = false;
    const QDateTime at = base::funcStrToDate(text, valid);
    if (!valid)
        return {};
    const QString kind = databaseType.trimmed();
    if (kind.compare(SqlServerDatabase, Qt::CaseInsensitive) == 0)
        return dateLiteral(at, kind);
    if (kind.compare(AccessDatabase, Qt::CaseInsensitive) != 0)
        return {};
    // The forms are tried in order, and the first that writes the parsed value back as `text`,
    // case aside, wins, so the literal keeps only what the text gave. A time on its own, such as
    // "14:05", matches only "H:mm:ss" or "H:mm".
    static const std::array<QString, 7> AccessForms = {u"d-MMM H:mm:ss"_s,
                                                       u"dd-MMM-yyyy"_s,
                                                       u"dd-MMM-yyyy H:mm"_s,
                                                       u"dd-MMM-yyyy H:mm:ss"_s,
                                                       u"dd/MM/yy"_s,
                                                       u"H:mm:ss"_s,
                                                       u"H:mm"_s};
    for (const QString& form : AccessForms) {
        const QString written = QLocale::c().toString(at, form);
        if (written.compare(text, Qt::CaseInsensitive) == 0)
            return u"CDate('"_s + written + u"')"_s;
    }
    return {};
}

QString statementForLog(const QString& sql, const QVariantList& values,
                        const QString& databaseType) {
    QString shown;
    qsizetype next = 0;
    for (const QChar c : sql) {
        // Each '?' takes the next value in order; once the values run out, any further '?' is kept
        // as written.
        if (c != u'?' || next >= values.size()) {
            shown += c;
            continue;
        }
        const QVariant& value = values[next++];
        switch (value.metaType().id()) {
        case QMetaType::QDateTime:
            shown += dateLiteral(value.toDateTime(), databaseType);
            break;
        case QMetaType::QDate:
            shown += dateLiteral(value.toDate().startOfDay(), databaseType);
            break;
        // Only whole numbers go unquoted; every other non-null value, doubles included, is quoted
        // as text, so O'Neil shows as 'O''Neil'.
        case QMetaType::Int:
        case QMetaType::LongLong:
            shown += value.toString();
            break;
        default:
            shown += value.isNull() ? u"NULL"_s : u"'"_s + strDBTextSet(value.toString()) + u"'"_s;
        }
    }
    return shown;
}

} // namespace kl::external_db
