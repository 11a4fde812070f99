#include "legacy/link/frame_audit.h"

#include <algorithm>
#include <array>

#include "base/log_writer.h"

namespace kl::legacy::link {

namespace {

constexpr char Stx = '\x02';
constexpr char Etx = '\x03';

bool isTemplateExchange(const QString& code) {
    static constexpr std::array<QLatin1StringView, 3> Codes{
        QLatin1StringView("UFD"), QLatin1StringView("DFT"), QLatin1StringView("DAT")};
    for (const QLatin1StringView templateCode : Codes) {
        if (code.compare(templateCode, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString lengthOnly(qsizetype length) {
    return QStringLiteral("[template data, ") + QString::number(length) +
           QStringLiteral(" characters]");
}

// Keeps the header through STX and the trailer from ETX; a piece without STX is all data.
QString withTemplateDataHidden(const QString& text) {
    const qsizetype stx = text.indexOf(QLatin1Char(Stx));
    if (stx < 0)
        return lengthOnly(text.size());
    qsizetype etx = text.lastIndexOf(QLatin1Char(Etx));
    if (etx <= stx)
        etx = text.size();
    return text.first(stx + 1) + lengthOnly(etx - stx - 1) + text.sliced(etx);
}

} // namespace

QString auditFrameText(QByteArrayView text, const QString& requestCode) {
    const QString latin1 = QString::fromLatin1(text);
    if (isTemplateExchange(requestCode))
        return withTemplateDataHidden(latin1);
    return app::withSecretsMasked(latin1);
}

QString auditReceivedText(QByteArrayView text, const QString& requestCode) {
    static constexpr char HexDigits[] = "0123456789abcdef";
    const QString shown = auditFrameText(text, requestCode);
    QString escaped;
    escaped.reserve(std::min<qsizetype>(shown.size() + 16, MaxAuditCharacters + 8));
    for (const QChar c : shown) {
        if (escaped.size() >= MaxAuditCharacters)
            return escaped + QStringLiteral("...");
        const char16_t code = c.unicode();
        if (code < 0x20 || code == 0x7F) {
            const char hex[] = {'<', HexDigits[code >> 4], HexDigits[code & 0xF], '>'};
            escaped += QLatin1StringView(hex, sizeof hex);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace kl::legacy::link
