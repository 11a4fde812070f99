#pragma once

#include <vector>

#include <QList>
#include <QString>

#include "model/clock_record.h"
#include "model/time_zone_record.h"

namespace kl::clocks {

// One row of a choice list: its text and the number stored for it.
struct Choice {
    QString text;
    qint32 itemData = 0;
};

// The clock window's "Sort by:" rows; the first is the default.
const QList<Choice>& sortChoices();
// The numbers of the "Sort by:" rows.
namespace SortBy {
constexpr qint32 Name = 0;
constexpr qint32 ConnectionType = 1;
constexpr qint32 SiteClock = 2;
constexpr qint32 IpAddress = 3;
constexpr qint32 TimeZone = 4;
} // namespace SortBy
// The clock window's "Display As:" rows. Each row's number is a ClockCaptionOrder: its digits
// name the parts of a clock's list text in turn (1 name, 2 network address, 3 site.clock).
// The first row, "Name Only", is the default.
const QList<Choice>& displayChoices();

// The row of `choices` whose number equals the stored text (trimmed, read as a number), or
// row 0 when the text is empty, not a number or a number no row carries.
qint32 rowForStoredChoice(const QList<Choice>& choices, const QString& stored);

// A clock's text in the clock window's list for the display order `order`: for each digit
// its part followed by a blank, parts joined by "- ", "[Not Set]" for an empty value; "[NA]"
// as the network part of a cloud clock; "[Disabled]" at the end of a disabled clock's text.
QString clockListText(const model::ClockRecord& clock, qint32 order);

// The positions in `clocks` of those kept, in the order the clock window lists them for the
// "Sort by:" row `sortBy`: by name (letter case aside); by connection type, in the order of
// the profile's list, cloud clocks after; by site and then clock number, as numbers; by IPv4
// address, as a number, clocks without one after; by time zone in `zones` (its offset from
// UTC, then its name), clocks without one after. Clocks alike in that stand in the order of
// their texts for the display order `displayOrder` (letter case aside), then of their
// positions.
std::vector<qint32> clockListOrder(const std::vector<model::ClockRecord>& clocks, qint32 sortBy,
                                   qint32 displayOrder,
                                   const std::vector<model::TimeZoneRecord>& zones);

} // namespace kl::clocks
