/*
 * Searches combo boxes and list boxes for an entry, either by its text or by its item data, and
 * can select the result. Both public functions pass the shared findEntry their control's count and
 * two lambdas that each read one entry. They then turn the returned index into `found` and, when
 * asked, into a selection.
 */
#include "windows/list_controls.h"

#include <QComboBox>
#include <QListWidget>

#include "app/list_search.h"
#include "base/error_reporter.h"

namespace kl::windows {

namespace {

// What the two helpers share; `entries` gives the count, `text` and `itemData` one entry.
template <typename TextOf, typename DataOf>
qint32 findEntry(base::ErrorReporter& reporter, const QString& procedure, bool byText,
                 const QString& search, qint32 entries, TextOf text, DataOf itemData) {
    if (byText) {
        // All texts are gathered first and then matched by app::findEntryByText.
        QStringList texts;
        for (qint32 i = 0; i < entries; ++i)
            texts.append(text(i));
        return app::findEntryByText(texts, search);
    }
    qint32 wanted = 0;
    app::ItemDataError error;
    // When the text is no number, `wanted` stays 0; the error box is shown and the search goes on.
    if (!app::readItemData(search, wanted, error))
        reporter.subShowErrorBox(procedure, error.number, error.description);
    QList<qint32> data;
    for (qint32 i = 0; i < entries; ++i)
        data.append(itemData(i));
    return app::findEntryByItemData(data, wanted);
}

} // namespace

void subComboFindItem(base::ErrorReporter& reporter, bool byText, const QString& search,
                      bool select, QComboBox* combo, bool& found, qint32& index) {
    index = findEntry(
        reporter, QStringLiteral("subComboFindItem"), byText, search, combo->count(),
        [combo](qint32 i) { return combo->itemText(i); },
        [combo](qint32 i) { return combo->itemData(i).toInt(); });
    found = index >= 0;
    if (select)
        combo->setCurrentIndex(app::entryToSelect(index, combo->count()));
}

void subListComboFindItem(base::ErrorReporter& reporter, bool byText, const QString& search,
                          bool select, QListWidget* list, bool& found, qint32& index) {
    index = findEntry(
        reporter, QStringLiteral("subListComboFindItem"), byText, search, list->count(),
        [list](qint32 i) { return list->item(i)->text(); },
        [list](qint32 i) { return list->item(i)->data(Qt::UserRole).toInt(); });
    found = index >= 0;
    if (select)
        list->setCurrentRow(app::entryToSelect(index, list->count()));
}

} // namespace kl::windows
