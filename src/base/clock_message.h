#pragma once

#include <QString>

namespace kl::base {

// A message line about a clock: "Clock # ", the clock's label (site and clock number as
// stored, joined by "."), " - " and `text`.
QString clockMessage(const QString& clockLabel, const QString& text);

} // namespace kl::base
