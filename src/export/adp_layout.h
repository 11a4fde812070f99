#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "export/line_layout.h"

namespace kl::exporting {

// The ADP file: a HEADR record naming the client and the file, one TEVEN record per clocking
// and a TRAIL record with the record count. Every item is followed by the two characters
// vertical bar and double quote.

// The slot's ADP settings.
struct AdpSlotSettings {
    QString ServerID;
    QString ClientID;
    QString ClientName;
    QString ContactName;
    QString ContactPhone;
    QString ContactEmail;
    bool ADPTestMode = false;
};

// False, with `failure` set, when ServerID or ClientID is not empty and not safe file-name
// text (letters, digits, "_" and "-"): both become part of the file name, and a setting must
// never choose another folder or a hidden file.
bool adpFileNamePartsAreSafe(const AdpSlotSettings& slot, RuntimeFailure& failure);

// ServerID, "_", the file time as "yyyyMMddHHmmss", "_", ClientID, ".SAP".
QString adpFileName(const AdpSlotSettings& slot, const QDateTime& fileTime);

// Forms the file name at the present time (with the numbered alternate `counter`); while a
// file of that name exists in `folder`, forms it again up to 21 times, 100 ms apart, letting
// pending events run, so two exports in one second get two files. `fileTime` is the moment
// of the name finally formed, which may still be taken after the last attempt.
QString adpFileNameWithWait(const AdpSlotSettings& slot, const QString& folder, int counter,
                            QDateTime& fileTime);

// The HEADR record for the file `fileName` (numbered alternate included). False with
// `failure` set when a setting holds a double quote or a control character, which would break
// the record's items.
bool adpHeaderRecord(const AdpSlotSettings& slot, const QString& fileName,
                     const QDateTime& fileTime, QByteArray& record, RuntimeFailure& failure);

// One TEVEN record; the context's fileTime is the file's time.
LineVerdict adpEventLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out);

// "TRAIL", the item separator, and the record count: `eventCount` TEVEN records plus the
// HEADR and TRAIL records.
QByteArray adpTrailerRecord(qsizetype eventCount);

} // namespace kl::exporting
