#pragma once

#include <QList>
#include <QStringList>

namespace kl::app {

// The search over a list's entries that the combo and list box helpers share.

// The position of the first entry whose whole text equals `search` without regard to case
// (no trimming), or -1.
qint32 findEntryByText(const QStringList& texts, const QString& search);
// The position of the first entry carrying `itemData`, or -1.
qint32 findEntryByItemData(const QList<qint32>& itemData, qint32 value);

// Why a search text cannot be read as item data.
struct ItemDataError {
    qint64 number = 0;
    QString description;
};

// Reads a search text as item data: a number rounded half to even to a 32-bit whole number.
// Returns false with the error and `value` 0 for a text that is no number (13, "Type
// mismatch") or out of range (6, "Overflow"); the search then goes on for item data 0.
bool readItemData(const QString& text, qint32& value, ItemDataError& error);

// The entry a search with its select flag set selects: the match, or the first entry when
// nothing matched, or -1 (nothing) in an empty list.
qint32 entryToSelect(qint32 matchIndex, qint32 entryCount);

} // namespace kl::app
