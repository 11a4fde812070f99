#pragma once

#include <QByteArrayView>
#include <QString>

namespace kl::base {
class LogWriter;
}

namespace kl::legacy::link {

// A request or reply (whole, in part, with or without SOH and EOT) as the audit log may show
// it: the clock's menu keys after "ConfigKey=" and "BioKey=", like every secret that
// platform::withSecretsMasked knows, become "****", and a frame of a biometric template exchange
// ("UFD" sends a template, "DFT" and "DAT" fetch one) shows its data as its length only.
// `requestCode` is the code of the request sent or answered.
QString auditFrameText(QByteArrayView text, const QString& requestCode);

// Text received from a clock as the audit log may show it: auditFrameText's form, every
// control character written as "<hh>" (its code in hexadecimal) so a clock cannot break or
// forge a log line, and at most MaxAuditCharacters characters of it, "..." marking the cut.
constexpr qsizetype MaxAuditCharacters = 2048;
QString auditReceivedText(QByteArrayView text, const QString& requestCode);

// Writes `lead` (Latin-1 text of ours that holds no secret) followed by
// auditReceivedText(`text`) as a line of the audit log, bytes for bytes the line subWriteLog
// writes of the two.
void writeReceivedAudit(base::LogWriter& log, QByteArrayView lead, QByteArrayView text,
                        const QString& requestCode);

} // namespace kl::legacy::link
