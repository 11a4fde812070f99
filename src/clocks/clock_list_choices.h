#pragma once

#include <QList>
#include <QString>

#include "model/clock_record.h"

namespace kl::clocks {

// One row of a choice list: its text and the number stored for it.
struct Choice {
    QString text;
    qint32 itemData = 0;
};

// The clock window's "Sort by:" rows; the first is the default.
const QList<Choice>& sortChoices();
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

} // namespace kl::clocks
