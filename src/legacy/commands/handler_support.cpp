/*
 * Reads replies by fixed position within the frame the handlers receive. Also gives the handlers
 * case-insensitive comparisons, clock text cleaned for a line, range-checked number reading
 * through base::lngStrToLong, and ReplyReading builders.
 */
#include "legacy/commands/handler_support.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "base/value_helpers.h"

namespace kl::legacy::commands {

namespace {

// Counted from 0, index 19 is the 20th character, where both the result word and the payload
// begin.
constexpr qsizetype ResultWordStart = 19;
constexpr qsizetype ResultWordLength = 3;
// The 19 characters before the payload and the last five after it, so a 30-character reply holds
// its payload at indexes 19 to 24.
constexpr qsizetype ReplyFrameCharacters = 24;

} // namespace

QLatin1StringView resultWord(const QByteArray& reply) {
    return QLatin1StringView(reply).mid(ResultWordStart, ResultWordLength);
}

// Every reply of a download is asked for its result word a few times: compared in place.
bool hasResultWord(const QByteArray& reply, QLatin1StringView word) {
    return resultWord(reply).compare(word, Qt::CaseInsensitive) == 0;
}

QString replyPayload(const QByteArray& reply) {
    return replyPayloadView(reply);
}

QLatin1StringView replyPayloadView(const QByteArray& reply) {
    const qsizetype length = reply.size() - ReplyFrameCharacters;
    // A reply of 24 characters or fewer holds no payload and gives an empty view.
    if (length <= 0)
        return {};
    return QLatin1StringView(QByteArrayView(reply).sliced(ResultWordStart, length));
}

bool isBlankReply(const QByteArray& reply) {
    return std::all_of(reply.begin(), reply.end(), [](char c) { return c == ' '; });
}

QString clockTextForLine(const QString& text, bool dropCommas) {
    const auto keeps = [dropCommas](QChar c) {
        // Only 0x00 to 0x1F and 0x7F are dropped; characters from 0x80 up are kept.
        return c.unicode() >= 0x20 && c.unicode() != 0x7F && !(dropCommas && c == u',');
    };
    // Nearly every text has nothing to drop: it is shared, not copied.
    if (std::all_of(text.begin(), text.end(), keeps))
        return text;
    QString kept;
    kept.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), keeps);
    return kept;
}

bool sameText(const QString& text, QLatin1StringView other) {
    return text.compare(other, Qt::CaseInsensitive) == 0;
}

bool startsWithTag(const QString& item, QLatin1StringView tag) {
    // The item must be longer than the tag: an item that is the tag alone does not count as
    // starting with it.
    return item.size() > tag.size() && item.startsWith(tag, Qt::CaseInsensitive);
}

bool readLong(const QString& text, qint32& value) {
    bool valid = false;
    const qint32 number = base::lngStrToLong(text, valid);
    if (valid)
        value = number;
    return valid;
}

bool readInteger(const QString& text, qint16& value) {
    qint32 number = 0;
    // A number that reads but falls outside qint16, such as 40000, is refused, and the value is
    // left unchanged.
    if (!readLong(text, number) || number < std::numeric_limits<qint16>::min() ||
        number > std::numeric_limits<qint16>::max())
        return false;
    value = static_cast<qint16>(number);
    return true;
}

bool readFirstDigit(const QString& text, qint16& value) {
    if (text.isEmpty() || text.front() < QLatin1Char('0') || text.front() > QLatin1Char('9'))
        return false;
    // Only the first character counts: "7abc" reads as 7, while "-3" does not read.
    value = static_cast<qint16>(text.front().unicode() - '0');
    return true;
}

void markRefused(legacy::link::ReplyReading& reading) {
    reading.verdict.carriedOut = false;
}

legacy::link::ReplyReading textReading(QString text) {
    legacy::link::ReplyReading reading;
    reading.text = std::move(text);
    return reading;
}

legacy::link::ReplyReading reportedFailure(legacy::link::ReplyReading reading) {
    reading.meaning = legacy::link::ReplyMeaning::Failed;
    return reading;
}

} // namespace kl::legacy::commands
