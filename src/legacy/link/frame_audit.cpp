#include "legacy/link/frame_audit.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/log_writer.h"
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

namespace {

char16_t codeOf(QChar c) {
    return c.unicode();
}
char16_t codeOf(char c) {
    return static_cast<unsigned char>(c);
}
bool isControl(char16_t code) {
    return code < 0x20 || code == 0x7F;
}
const QChar* nextControl(const QChar* at, const QChar* end) {
    return std::find_if(at, end, [](QChar c) { return isControl(c.unicode()); });
}
// Eight bytes at a time until a word holds a byte below 0x20 or a 0x7F, then byte by byte.
const char* nextControl(const char* at, const char* end) {
    constexpr quint64 Ones = 0x0101010101010101;
    constexpr quint64 Highs = 0x8080808080808080;
    for (; end - at >= 8; at += 8) {
        quint64 word = 0;
        std::memcpy(&word, at, sizeof word);
        const quint64 belowBlank = (word - Ones * 0x20) & ~word & Highs;
        const quint64 deletes = word ^ (Ones * 0x7F);
        if (belowBlank | ((deletes - Ones) & ~deletes & Highs))
            break;
    }
    return std::find_if(at, end, [](char c) { return isControl(codeOf(c)); });
}
QChar* putAscii(QChar* out, char c) {
    *out = QLatin1Char(c);
    return out + 1;
}
char* putAscii(char* out, char c) {
    *out = c;
    return out + 1;
}

// `shown` with every control character written as "<hh>" and cut after MaxAuditCharacters
// characters, "..." marking the cut; `Text` is QStringView or QByteArrayView, `Shown` the
// QString or QByteArray (Latin-1) it becomes. Printable runs are copied whole into room made
// once for the longest outcome.
template <typename Shown, typename Text> Shown escapedForAudit(Text shown) {
    static constexpr char HexDigits[] = "0123456789abcdef";
    // An escape may pass the bound by three characters, and the cut adds three more.
    Shown escaped(std::min<qsizetype>(shown.size() * 4, MaxAuditCharacters + 3) + 3,
                  Qt::Uninitialized);
    auto* const begin = escaped.data();
    auto* out = begin;
    const auto written = [&] {
        return qsizetype(out - begin);
    };
    const auto put = [&](const char* ascii, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i)
            out = putAscii(out, ascii[i]);
    };
    for (qsizetype at = 0; at < shown.size() && written() < MaxAuditCharacters;) {
        const auto control = nextControl(shown.begin() + at, shown.end());
        const qsizetype runEnd =
            std::min<qsizetype>(control - shown.begin(), at + MaxAuditCharacters - written());
        out = std::copy(shown.begin() + at, shown.begin() + runEnd, out);
        at = runEnd;
        if (at < shown.size() && isControl(codeOf(shown[at])) && written() < MaxAuditCharacters) {
            const char16_t code = codeOf(shown[at]);
            const char hex[] = {'<', HexDigits[code >> 4], HexDigits[code & 0xF], '>'};
            put(hex, sizeof hex);
            ++at;
        }
        if (written() >= MaxAuditCharacters && at < shown.size()) {
            put("...", 3);
            break;
        }
    }
    escaped.truncate(written());
    return escaped;
}

} // namespace

QString auditReceivedText(QByteArrayView text, const QString& requestCode) {
    return escapedForAudit<QString>(QStringView(auditFrameText(text, requestCode)));
}

void writeReceivedAudit(base::LogWriter& log, QByteArrayView lead, QByteArrayView text,
                        const QString& requestCode) {
    // Neither the escapes nor the cut add a letter that could begin a name, so a reply that
    // holds no name makes a line that holds none: it goes out as bytes, searched once. A reply
    // that may hold one takes the masked road, as every line did before.
    if (isTemplateExchange(requestCode) || platform::mayHoldSecret(text)) {
        log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                        QString::fromLatin1(lead) + auditReceivedText(text, requestCode));
        return;
    }
    const QByteArray line = lead.toByteArray() + escapedForAudit<QByteArray>(text);
    log.subWriteCheckedLog(base::GeneralLogsFolder, base::AuditPrefix, line);
}

} // namespace kl::legacy::link
