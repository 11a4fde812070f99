/*
 * Holds the fixed item lists of the settings window's combo boxes, and fills a combo from such a
 * list with a stored value selected. refillByData matches the stored value as a number against
 * item data; refillByText matches it as text and keeps an unknown value. Both end in refill, which
 * silences the combo's signals so that loading a value runs none of the window's change reactions.
 */
#include "windows/app_settings/app_settings_lists.h"

#include <algorithm>

#include <QComboBox>
#include <QSignalBlocker>

#include "base/value_helpers.h"
#include "model/build_switches.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;

// Item data equals the row here, so the index that cboAPI_Mode_Click stores as APIMode is the
// number refillByData looks for on load.
const QList<ListEntry> ApiModes = {{u"Desktop Mode"_s, 0}, {u"Cloud Mode"_s, 1}};
// Every item data is 0, so these entries can only be told apart by text.
const QList<ListEntry> ConnectionTypes = {
    {u"-NOT USED-"_s, 0},
    {u"PeopleSoft"_s, 0},
    {u"TempovantV2"_s, 0},
    {u"TempovantV3"_s, 0},
    {u"Tempovant Cloud APIv1(Pull)"_s, 0},
    {u"Tempovant Cloud APIv2"_s, 0},
};
const QList<ListEntry> BioImageActions = {
    {u"Delete image from all other time clocks"_s, 0},
    {u"Upload image to all other time clocks"_s, 1},
    {u"No further synchronisation required"_s, 2},
};
// Item data equals the row, which matches the row number the relay reaction stores.
const QList<ListEntry> RelayChannels = {{u"Clock Default"_s, 0}, {u"CH1"_s, 1}, {u"CH2"_s, 2}};
const QList<ListEntry> TimeZoneUpdateMethods = {
    {u"Disabled"_s, 0}, {u"Automatic (Requires Internet Access (Recommended))"_s, 1}};
const QList<ListEntry> TimeZoneUpdatePeriods = {{u"Every day"_s, 0},
                                                {u"Every week"_s, 1},
                                                {u"Every month (Recommended)"_s, 2},
                                                {u"Every year"_s, 3}};

namespace {

// The blocker holds signals off until it goes out of scope, so clearing and reselecting emit no
// currentIndexChanged; a row of -1 leaves nothing selected.
void refill(QComboBox* combo, const QList<ListEntry>& entries, int row) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const ListEntry& entry : entries)
        combo->addItem(entry.text, entry.itemData);
    combo->setCurrentIndex(row);
}

} // namespace

QList<ListEntry> offeredExportFormats() {
    if (!model::BuildSwitches::FullExportFormats)
        return {{u"-"_s, 0}, {u"TXT"_s, 0}};
    QList<ListEntry> all;
    for (const char* name :
         {"-", "TXT", "CSV", "AMANO", "MIZZISOFT", "KRONOS", "TXT (By Name)", "RITEQ", "RITEQ v2",
          "Drake v1", "PayGlobal", "ADP", "SHIFTHARBOR", "Payroll Metrics", "Ascender"})
        all.append({QLatin1String(name), 0});
    // "-" sorts first because its character code precedes every letter that starts the other
    // names.
    std::sort(all.begin(), all.end(), [](const ListEntry& a, const ListEntry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    return all;
}

void refillByData(QComboBox* combo, const QList<ListEntry>& entries, const QString& stored) {
    bool numeric = false;
    const qint32 value = base::lngStrToLong(stored, numeric);
    int row = 0;
    // If stored is not a number, the loop never runs and row stays 0. Otherwise the first equal
    // item wins; for example, "2" in BioImageActions selects row 2.
    for (int i = 0; numeric && i < entries.size(); ++i) {
        if (entries[i].itemData == value) {
            row = i;
            break;
        }
    }
    refill(combo, entries, entries.isEmpty() ? -1 : row);
}

void refillByText(QComboBox* combo, const QList<ListEntry>& entries, const QString& stored) {
    QList<ListEntry> shown = entries;
    auto match = std::find_if(shown.begin(), shown.end(), [&](const ListEntry& entry) {
        return entry.text.compare(stored, Qt::CaseInsensitive) == 0;
    });
    int row = 0;
    if (match != shown.end()) {
        row = int(match - shown.begin());
    } else if (!stored.isEmpty()) {
        shown.append({stored, 0});
        row = int(shown.size()) - 1;
    }
    refill(combo, shown, shown.isEmpty() ? -1 : row);
}

} // namespace kl::windows::app_settings
