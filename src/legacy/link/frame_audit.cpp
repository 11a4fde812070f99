#include "legacy/link/frame_audit.h"

#include <algorithm>
#include <array>

#include "platform/secret_mask.h"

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
    return platform::withSecretsMasked(latin1);
}

QString auditReceivedText(QByteArrayView text, const QString& requestCode) {
    static constexpr char HexDigits[] = "0123456789abcdef";
    const QString shown = auditFrameText(text, requestCode);
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    };
    QString escaped;
    escaped.reserve(std::min<qsizetype>(shown.size() + 16, MaxAuditCharacters + 8));
    // Printable runs are copied whole; each control character becomes "<hh>".
    for (qsizetype at = 0; at < shown.size() && escaped.size() < MaxAuditCharacters;) {
        const auto control = std::find_if(shown.begin() + at, shown.end(), isControl);
        const qsizetype runEnd =
            std::min<qsizetype>(control - shown.begin(), at + MaxAuditCharacters - escaped.size());
        escaped += QStringView(shown).sliced(at, runEnd - at);
        at = runEnd;
        if (at < shown.size() && isControl(shown[at]) && escaped.size() < MaxAuditCharacters) {
            const char16_t code = shown[at].unicode();
            const char hex[] = {'<', HexDigits[code >> 4], HexDigits[code & 0xF], '>'};
            escaped += QLatin1StringView(hex, sizeof hex);
            ++at;
        }
        if (escaped.size() >= MaxAuditCharacters && at < shown.size())
            return escaped + QStringLiteral("...");
    }
    return escaped;
}

} // namespace kl::legacy::link
