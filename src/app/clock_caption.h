#pragma once

#include <QString>

#include "model/clock_record.h"

namespace kl::app {

// Builds the text that names a clock in the dashboard's clock list. `order` is a
// ClockCaptionOrder: digits naming the parts in turn, 1 the name, 2 the connection detail,
// 3 site.clock; other digits add no part. Parts are joined by " - " and the caption ends with
// a blank; a disabled clock gets " [Disabled]" after it. An empty order becomes "1" and is
// handed back so. Returns false, with the caption as far as it got, when a character of the
// order is not a digit; the caller reports that.
bool subBuildClockCaption(const model::ClockRecord& clock, QString& caption, QString& order);

} // namespace kl::app
