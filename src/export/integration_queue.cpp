/*
 * Decides whether the integration queue is written, names its file and fixes how each queued
 * line's field 1 is filled, by comparing the link's ConnectionType, without regard to case,
 * against a few fixed mode names. prepareQueueIdentity must run before queueLine, which reads the
 * field rule and identifier it leaves in the LayoutContext. Every other field of a queued line is
 * kept as it came.
 */
#include "export/integration_queue.h"

#include "export/destination_file.h"
#include "export/line_reading.h"
#include "export/slot_context.h"
#include "model/clock_record.h"
#include "model/device_family.h"
#include "model/ext_db_settings.h"

namespace kl::exporting {

namespace {

const QString NotUsedMode = QStringLiteral("-NOT USED-");
const QString CloudPushMode = QStringLiteral("Tempovant Cloud (Push)");
const QString CloudApiV2Mode = QStringLiteral("Tempovant Cloud APIv2");
const QString DesktopV2Mode = QStringLiteral("TempovantV2");
const QString DesktopV3Mode = QStringLiteral("TempovantV3");

// 10 to 12 fields let both an 11-field clock line and a 12-field cloud download line through.
constexpr LineRules QueueRules{{.maxLength = MaxCheckedLineLength,
                                .minFields = 10,
                                .maxFields = 12,
                                .singleCharDirection = true,
                                .cardRequired = true,
                                .validDate = true,
                                .time = TimeRule::AsItCame}};

bool isMode(const QString& connectionType, const QString& mode) {
    return connectionType.compare(mode, Qt::CaseInsensitive) == 0;
}

} // namespace

// Example: Enabled with "tempovant cloud apiv2" and APIMode " 0 " trims to "0", so nothing is
// queued; APIMode "1" queues.
bool isQueueWritten(const model::ExtDbSettingsRecord& link) {
    // In Desktop Mode (APIMode 0) the cloud upload never runs, so its queue would only grow.
    const bool cloudDesktopMode = isMode(link.ConnectionType, CloudApiV2Mode) &&
                                  link.APIMode.trimmed() == QStringLiteral("0");
    return link.Enabled && !isMode(link.ConnectionType, NotUsedMode) && !cloudDesktopMode;
}

QString queueFileName(const QString& connectionType, int counter) {
    const QString name = isMode(connectionType, CloudApiV2Mode)
                             ? QStringLiteral("API_Transactions.txt")
                             : QStringLiteral("DB_Transactions.txt");
    return numberedName(name, counter);
}

// Only the two desktop modes take field 1 from the line; every other value, an unknown one
// included, needs the record.
bool queueNeedsClockRecord(const QString& connectionType) {
    return !isMode(connectionType, DesktopV2Mode) && !isMode(connectionType, DesktopV3Mode);
}

void prepareQueueIdentity(const QString& connectionType, const model::ClockRecord& clock,
                          LayoutContext& context) {
    // Set first so every branch but the desktop one replaces field 1. Branch order matters: Cloud
    // Push uses the serial number; an APIv2 clock reached through the cloud service keeps a
    // non-empty field 1 and otherwise uses its name; other APIv2 clocks use the trimmed serial,
    // then the name.
    context.queueClockField = QueueClockField::Identifier;
    if (isMode(connectionType, CloudPushMode)) {
        context.queueIdentifier = FieldReplacement(firstNonEmptyOrNotSet(clock.SerialNumber, {}));
    } else if (!queueNeedsClockRecord(connectionType)) {
        context.queueClockField = QueueClockField::LineField;
    } else if (isMode(connectionType, CloudApiV2Mode) &&
               model::deviceFamilyFacts(clock.DeviceFamily).reachedThroughCloudService) {
        context.queueClockField = QueueClockField::LineFieldWhenPresent;
        context.queueIdentifier = FieldReplacement(firstNonEmptyOrNotSet(clock.ClockName, {}));
    } else if (isMode(connectionType, CloudApiV2Mode)) {
        context.queueIdentifier =
            FieldReplacement(firstNonEmptyOrNotSet(clock.SerialNumber.trimmed(), clock.ClockName));
    } else {
        context.queueIdentifier = FieldReplacement(clockNameOrAddress(clock));
    }
}

// The replacement assumes field 1 starts the line: with identifier "Front", "0001.0002,I,123,…"
// becomes "Front,I,123,…", since the slice after field 1 keeps its comma.
LineVerdict queueLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    if (!takeLine(line, QueueRules, context))
        return LineVerdict::Refused;
    const bool keepsField1 = context.queueClockField == QueueClockField::LineField ||
                             (context.queueClockField == QueueClockField::LineFieldWhenPresent &&
                              !line.field(1).isEmpty());
    if (keepsField1) {
        out += line.text();
        return LineVerdict::Written;
    }
    // An unsafe identifier refuses each line needing it, while lines keeping their own field 1
    // still pass.
    if (context.queueIdentifier.isUnsafe())
        return context.refuse(line, UnsafeClockName);
    out += context.queueIdentifier.text();
    out += line.text().sliced(line.field(1).size());
    return LineVerdict::Written;
}

} // namespace kl::exporting
