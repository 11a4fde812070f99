/*
 * Holds the search steps shared by the combo and list box helpers. They match an entry by text or
 * by item data, read a search text as item data with numbered errors, and choose which entry to
 * select.
 */
#include "app/list_search.h"

#include "base/value_helpers.h"

namespace kl::app {

qint32 findEntryByText(const QStringList& texts, const QString& search) {
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].compare(search, Qt::CaseInsensitive) == 0)
            return qint32(i);
    return -1;
}

qint32 findEntryByItemData(const QList<qint32>& itemData, qint32 value) {
    const qsizetype at = itemData.indexOf(value);
    return at >= 0 ? qint32(at) : -1;
}

bool readItemData(const QString& text, qint32& value, ItemDataError& error) {
    bool valid = false;
    // lngStrToLong reports success through valid. blnIsNumericText then tells an out-of-range
    // number apart from text that is no number.
    value = base::lngStrToLong(text, valid);
    if (valid)
        return true;
    value = 0;
    error = base::blnIsNumericText(text) ? ItemDataError{6, QStringLiteral("Overflow")}
                                         : ItemDataError{13, QStringLiteral("Type mismatch")};
    return false;
}

qint32 entryToSelect(qint32 matchIndex, qint32 entryCount) {
    if (matchIndex >= 0)
        return matchIndex;
    return entryCount > 0 ? 0 : -1;
}

} // namespace kl::app
