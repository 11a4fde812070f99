#include "device_common/pending_line.h"

namespace kl::device_common {

namespace {

// `text` begins with (ends with) `part`: compared in place.
bool beginsWith(QByteArrayView text, QByteArrayView part) {
    return text.size() >= part.size() && std::equal(part.begin(), part.end(), text.begin());
}
bool finishesWith(QByteArrayView text, QByteArrayView part) {
    return text.size() >= part.size() &&
           std::equal(part.begin(), part.end(), text.end() - part.size());
}

} // namespace

QByteArray escapedIdentity(QByteArrayView identity) {
    QByteArray bytes;
    bytes.reserve(identity.size() + 8);
    qsizetype copied = 0;
    for (qsizetype at = 0; at < identity.size(); ++at) {
        const char c = identity[at];
        const char* escape = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escape)
            continue;
        bytes += identity.sliced(copied, at - copied);
        bytes += escape;
        copied = at + 1;
    }
    bytes += identity.sliced(copied);
    return bytes;
}

// Out of line, in a file of its own: few lines have an escape, and the many that do not pay
// nothing for it.
QByteArray unescaped(QByteArrayView line) {
    QByteArray bytes;
    bytes.reserve(line.size());
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c != '\\' || at + 1 == line.size()) {
            bytes += c;
            continue;
        }
        const char next = line[++at];
        bytes += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return bytes;
}

namespace {

// Reads `rest`, a stamped line after its "\@", as the record writes it: the seconds in digits
// (a minus before them at most), the aside mark or not, a blank and the identity, all in the
// one pass that reads the digits. False for any other line, which the general reading takes.
bool readWrittenStamp(QByteArrayView rest, PendingLine& line) {
    const bool negative = beginsWith(rest, "-");
    constexpr qsizetype MostDigits = 18;
    const qsizetype first = negative ? 1 : 0;
    const qsizetype last = std::min(rest.size(), first + MostDigits);
    qint64 value = 0;
    qsizetype at = first;
    for (; at < last; ++at) {
        const unsigned digit = unsigned(uchar(rest[at])) - '0';
        if (digit > 9)
            break;
        value = value * 10 + digit;
    }
    if (at == first || at == rest.size())
        return false;
    line.keptAside = rest[at] != ' ';
    if (line.keptAside) {
        if (!beginsWith(rest.sliced(at), SaveAsideMark) ||
            at + SaveAsideMark.size() == rest.size() || rest[at + SaveAsideMark.size()] != ' ')
            return false;
        at += SaveAsideMark.size();
    }
    line.savedAt = negative ? -value : value;
    line.timed = true;
    line.escapedIdentity = rest.sliced(at + 1);
    return true;
}

} // namespace

PendingLine readPendingLine(QByteArrayView line, qint64 fileChanged) {
    if (!beginsWith(line, SaveStampStart))
        return {line, fileChanged, false, false, false, false};
    const QByteArrayView rest = line.sliced(SaveStampStart.size());
    PendingLine written{{}, 0, false, true, false, false};
    if (readWrittenStamp(rest, written))
        return written;
    const qsizetype space = rest.indexOf(' ');
    // No identity: an empty one within the line, as the bytes of any identity are.
    if (space < 0)
        return {line.last(0), fileChanged, false, true, true, false};
    const QByteArrayView stamp = rest.first(space);
    const bool aside = finishesWith(stamp, SaveAsideMark);
    // Any other stamp is read as the program reads numbers.
    bool valid = false;
    const qint64 savedAt = (aside ? stamp.chopped(SaveAsideMark.size()) : stamp).toLongLong(&valid);
    return {rest.sliced(space + 1), valid ? savedAt : fileChanged, aside, true, false, valid};
}

} // namespace kl::device_common
