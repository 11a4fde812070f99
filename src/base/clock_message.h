#pragma once

#include <QString>

namespace kl::model {
struct ClockRecord;
}

namespace kl::base {

// A message line about a clock: "Clock # ", the clock's label (site and clock number as
// stored, joined by "."), " - " and `text`.
QString clockMessage(const QString& clockLabel, const QString& text);
// The same line for `clock`, labelled by its site and clock number.
QString clockMessage(const model::ClockRecord& clock, const QString& text);

// Why an answer of a clock was not taken, when it came but cannot be read: "a damaged reply
// (<detail>)", in the words every family says it in.
QString damagedReplyText(const QString& detail);

} // namespace kl::base
