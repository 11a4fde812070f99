#pragma once

#include <QString>

#include "export/line_layout.h"

namespace kl::model {
struct ClockRecord;
struct ExtDbSettingsRecord;
} // namespace kl::model

namespace kl::exporting {

// The queue for the cloud upload or the database worker is written while the integration
// link is enabled and its mode is not "-NOT USED-", nor "Tempovant Cloud APIv2" in Desktop
// Mode (APIMode "0").
bool isQueueWritten(const model::ExtDbSettingsRecord& link);

// "API_Transactions.txt" for "Tempovant Cloud APIv2", "DB_Transactions.txt" for every other
// mode; the numbered alternates put the counter before the ".".
QString queueFileName(const QString& connectionType, int counter);

// True when the mode's clock identifier comes from the clock's record rather than the line.
bool queueNeedsClockRecord(const QString& connectionType);

// Sets the context's field 1 rule and clock identifier for the mode, from the clock whose
// clockings are being written.
void prepareQueueIdentity(const QString& connectionType, const model::ClockRecord& clock,
                          LayoutContext& context);

// The queue's line: checked, field 1 replaced by the clock identifier, every field kept.
LineVerdict queueLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);

} // namespace kl::exporting
