#pragma once

#include <QList>
#include <QString>

class QComboBox;

namespace kl::windows::app_settings {

// One entry of a fixed list: its text and its item data.
struct ListEntry {
    QString text;
    int itemData = 0;
};

extern const QList<ListEntry> ApiModes;
extern const QList<ListEntry> ConnectionTypes;
extern const QList<ListEntry> BioImageActions;
extern const QList<ListEntry> RelayChannels;
extern const QList<ListEntry> TimeZoneUpdateMethods;
extern const QList<ListEntry> TimeZoneUpdatePeriods;

// The export formats the build offers, in alphabetical order ("-" first).
QList<ListEntry> offeredExportFormats();

// Fills `combo` with `entries` and selects the entry whose item data is the number `stored`
// (the first entry when none is, or when `stored` is no number), raising no reaction.
void refillByData(QComboBox* combo, const QList<ListEntry>& entries, const QString& stored);
// The same by text, without regard to case. A stored text the list does not offer is added
// as an entry of its own and selected, so it is shown, and saved, as it stands; an empty one
// selects the first entry.
void refillByText(QComboBox* combo, const QList<ListEntry>& entries, const QString& stored);

} // namespace kl::windows::app_settings
