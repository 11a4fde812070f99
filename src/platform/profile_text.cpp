#include "platform/profile_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kl::platform {

namespace {

// The blanks QByteArray::trimmed() drops: the ASCII ones.
bool isAsciiBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The blanks QString::trimmed() drops from Latin-1 text: the ASCII ones, NEL and the no-break
// space. Names and values are read as Latin-1 text.
bool isLatin1Blank(char c) {
    return isAsciiBlank(c) || uchar(c) == 0x85 || uchar(c) == 0xA0;
}

template <typename IsBlank> QByteArrayView trimmedBy(QByteArrayView text, IsBlank isBlank) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

QByteArrayView asciiTrimmed(QByteArrayView text) {
    return trimmedBy(text, isAsciiBlank);
}

QByteArrayView latin1Trimmed(QByteArrayView text) {
    return trimmedBy(text, isLatin1Blank);
}

bool isComment(QByteArrayView trimmed) {
    return trimmed.startsWith(';');
}

bool breaksLine(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

// What the profile calls see of a line: they read C strings, so a NUL ends it. The bytes after
// it stay in the file until the line is rewritten.
QByteArrayView visibleText(QByteArrayView line) {
    const qsizetype nul = line.indexOf('\0');
    return nul < 0 ? line : line.first(nul);
}

// Latin-1 text, with each NUL byte as the stand-in.
QString latin1ShowingNul(QByteArrayView text) {
    QString shown = QString::fromLatin1(text);
    shown.replace(QChar(0), QChar(ProfileText::NulStandIn));
    return shown;
}

// A section line as sectionLines reports it: "key=value" with blanks around key and value
// dropped, or the trimmed text; nothing for a blank line or a comment. A line holding a NUL is
// reported whole, so that its reader sees the damage rather than a line cut short.
std::optional<QString> reportedLine(QByteArrayView line) {
    const QByteArrayView trimmed = asciiTrimmed(line);
    if (trimmed.isEmpty() || isComment(trimmed))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return latin1ShowingNul(trimmed);
    return latin1ShowingNul(latin1Trimmed(trimmed.first(equals))) + QLatin1Char('=') +
           latin1ShowingNul(latin1Trimmed(trimmed.sliced(equals + 1)));
}

// The name of the section a header line opens, blanks around it dropped.
std::optional<QByteArrayView> sectionName(QByteArrayView line) {
    const QByteArrayView trimmed = asciiTrimmed(visibleText(line));
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return latin1Trimmed(trimmed.sliced(1, close - 1));
}

// The name of the key a line sets, blanks around it dropped; nothing for a line that sets none.
std::optional<QByteArrayView> keyName(QByteArrayView line) {
    const QByteArrayView trimmed = asciiTrimmed(visibleText(line));
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0 || isComment(trimmed))
        return std::nullopt;
    const QByteArrayView key = latin1Trimmed(trimmed.first(equals));
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

// A name folded to be compared without regard to letter case: an ASCII name (nearly every one)
// in lower case, a byte at a time, in room of its own; any other folded in full and held as
// UTF-8. The file's names (Latin-1 bytes, trimmed) and the names asked for fold alike.
class FoldedName {
public:
    explicit FoldedName(QByteArrayView latin1) {
        if (!foldAscii(reinterpret_cast<const uchar*>(latin1.data()), latin1.size()))
            hold(QString::fromLatin1(latin1));
    }
    explicit FoldedName(QStringView name) {
        name = name.trimmed();
        if (!foldAscii(name.utf16(), name.size()))
            hold(name.toString());
    }
    FoldedName(const FoldedName&) = delete;
    FoldedName& operator=(const FoldedName&) = delete;

    bool operator==(const FoldedName& other) const { return m_bytes == other.m_bytes; }
    // The name to look up in an index, valid while this object lives.
    QByteArray lookupKey() const { return QByteArray::fromRawData(m_bytes.data(), m_bytes.size()); }
    // The name for an index to hold.
    QByteArray indexKey() const { return m_bytes.toByteArray(); }

private:
    // False when the name is longer than the room or holds other than ASCII.
    template <typename Code> bool foldAscii(const Code* name, qsizetype size) {
        if (size > qsizetype(m_room.size()))
            return false;
        for (qsizetype i = 0; i < size; ++i) {
            const Code code = name[i];
            if (code >= 0x80)
                return false;
            m_room[i] = char(code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code);
        }
        m_bytes = QByteArrayView(m_room.data(), size);
        return true;
    }
    void hold(const QString& name) {
        m_full = name.toCaseFolded().toUtf8();
        m_bytes = m_full;
    }

    std::array<char, 64> m_room;
    QByteArray m_full;
    QByteArrayView m_bytes;
};

// Indexes `name` at `at` unless an earlier line holds it: the first of two equal names counts.
// No key or section is at 0 (the header of a section, the lines before the first one), so 0
// is the place of a name not indexed yet.
void indexFirst(QHash<QByteArray, qsizetype>& index, QByteArrayView name, qsizetype at) {
    qsizetype& place = index[FoldedName(name).indexKey()];
    if (place == 0)
        place = at;
}

// The place `index` holds for `name`.
std::optional<qsizetype> placeOf(const QHash<QByteArray, qsizetype>& index, const QString& name) {
    const FoldedName folded(name);
    const auto found = index.constFind(folded.lookupKey());
    if (found == index.constEnd())
        return std::nullopt;
    return *found;
}

// The end of the line that starts at `start`: the first CR or LF, or the end of the bytes.
qsizetype lineEndAt(QByteArrayView bytes, qsizetype start) {
    const auto end = std::find_if(bytes.begin() + start, bytes.end(),
                                  [](char c) { return c == '\r' || c == '\n'; });
    return end - bytes.begin();
}

// One shared copy of each line end, rather than one for every line of the file.
QByteArray lineEnd(QByteArrayView end) {
    static const QByteArray crLf("\r\n");
    static const QByteArray lf("\n");
    static const QByteArray cr("\r");
    if (end == crLf)
        return crLf;
    if (end == lf)
        return lf;
    return end.isEmpty() ? QByteArray() : cr;
}

} // namespace

ProfileText ProfileText::parse(const QByteArray& bytes) {
    ProfileText text;
    Data& data = *text.d;
    // A copy of its own, whoever holds the bytes passed in: the lines point into it.
    data.parsed = QByteArray(bytes.constData(), bytes.size());
    bool lineEndSeen = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = lineEndAt(bytes, start);
        Line line;
        line.text = QByteArray::fromRawData(data.parsed.constData() + start, end - start);
        // CR LF, LF or a lone CR, as the files of older Windows and Mac programs end lines.
        qsizetype next = end;
        if (next < bytes.size() && bytes.at(next) == '\r')
            ++next;
        if (next < bytes.size() && bytes.at(next) == '\n')
            ++next;
        line.end = lineEnd(QByteArrayView(bytes).sliced(end, next - end));
        start = next;
        if (!line.end.isEmpty() && !lineEndSeen) {
            data.lineEnd = line.end;
            lineEndSeen = true;
        }
        if (const std::optional<QByteArrayView> name = sectionName(line.text)) {
            indexFirst(data.sections, *name, qsizetype(data.blocks.size()));
            data.blocks.emplace_back();
        }
        Block& current = data.blocks.back();
        current.lines.push_back(std::move(line));
        if (data.blocks.size() > 1)
            indexKey(current, current.lines.size() - 1);
    }
    return text;
}

void ProfileText::indexKey(Block& block, qsizetype lineIndex) {
    if (const std::optional<QByteArrayView> key = keyName(block.lines[lineIndex].text))
        indexFirst(block.keyLines, *key, lineIndex);
}

void ProfileText::reindexKeys(Block& block) {
    block.keyLines.clear();
    for (size_t i = 1; i < block.lines.size(); ++i)
        indexKey(block, static_cast<qsizetype>(i));
}

QByteArray ProfileText::serialize() const {
    QByteArray bytes;
    for (const Block& block : d->blocks) {
        for (const Line& line : block.lines)
            bytes += line.text + line.end;
    }
    return bytes;
}

std::optional<qsizetype> ProfileText::blockOf(const QString& section) const {
    return placeOf(d->sections, section);
}

std::optional<qsizetype> ProfileText::keyLineOf(const Block& block, const QString& key) {
    return placeOf(block.keyLines, key);
}

const ProfileText::Block* ProfileText::findBlock(const QString& section) const {
    const std::optional<qsizetype> at = blockOf(section);
    return at ? &d->blocks[*at] : nullptr;
}

std::optional<ProfileText::KeyLine> ProfileText::findKeyLine(const QString& section,
                                                             const QString& key) const {
    const Block* block = findBlock(section);
    if (!block)
        return std::nullopt;
    const std::optional<qsizetype> line = keyLineOf(*block, key);
    if (!line)
        return std::nullopt;
    return KeyLine{block, *line};
}

std::optional<QString> ProfileText::value(const QString& section, const QString& key) const {
    const std::optional<KeyLine> found = findKeyLine(section, key);
    if (!found)
        return std::nullopt;
    const QByteArrayView line = visibleText(found->block->lines[found->index].text);
    return QString::fromLatin1(latin1Trimmed(line.sliced(line.indexOf('=') + 1)));
}

std::optional<qsizetype> ProfileText::keyLineNumber(const QString& section,
                                                    const QString& key) const {
    const std::optional<KeyLine> found = findKeyLine(section, key);
    if (!found)
        return std::nullopt;
    qsizetype linesBefore = 0;
    for (const Block* earlier = d->blocks.data(); earlier != found->block; ++earlier)
        linesBefore += static_cast<qsizetype>(earlier->lines.size());
    return linesBefore + found->index + 1;
}

std::optional<QStringList> ProfileText::sectionLines(const QString& section) const {
    const Block* block = findBlock(section);
    if (!block)
        return std::nullopt;
    QStringList lines;
    for (size_t i = 1; i < block->lines.size(); ++i) {
        if (std::optional<QString> line = reportedLine(block->lines[i].text))
            lines.append(std::move(*line));
    }
    return lines;
}

void ProfileText::appendLine(Block& block, const QByteArray& text) {
    // After the section's last line that is not blank, so a blank line that separates it from
    // the next section stays in its place.
    qsizetype at = static_cast<qsizetype>(block.lines.size());
    while (at > 1 && block.lines[at - 1].text.trimmed().isEmpty())
        --at;
    Line& previous = block.lines[at - 1];
    if (previous.end.isEmpty())
        previous.end = d->lineEnd;
    block.lines.insert(block.lines.begin() + at, Line{text, d->lineEnd});
    // Only blank lines follow the new one, so no indexed key has moved.
    indexKey(block, at);
}

bool ProfileText::setValue(const QString& section, const QString& key, const QString& value,
                           QString& failure, bool* changed) {
    if (section.trimmed().isEmpty() || breaksLine(section) || section.contains(QLatin1Char(']'))) {
        failure = QStringLiteral("the section name \"%1\" cannot be stored").arg(section);
        return false;
    }
    if (key.trimmed().isEmpty() || breaksLine(key) || key.contains(QLatin1Char('=')) ||
        key.trimmed().startsWith(QLatin1Char('[')) || key.trimmed().startsWith(QLatin1Char(';'))) {
        failure = QStringLiteral("the key name \"%1\" cannot be stored").arg(key);
        return false;
    }
    if (breaksLine(value)) {
        failure = QStringLiteral("the value of %1 holds a line break or a NUL character").arg(key);
        return false;
    }
    Data& data = *d;
    std::optional<qsizetype> sectionAt = blockOf(section);
    if (!sectionAt) {
        Block& last = data.blocks.back();
        if (!last.lines.empty() && last.lines.back().end.isEmpty())
            last.lines.back().end = data.lineEnd;
        Block block;
        block.lines.push_back(Line{'[' + section.trimmed().toLatin1() + ']', data.lineEnd});
        sectionAt = qsizetype(data.blocks.size());
        indexFirst(data.sections, *sectionName(block.lines.front().text), *sectionAt);
        data.blocks.push_back(std::move(block));
    }
    Block& block = data.blocks[*sectionAt];
    const std::optional<qsizetype> keyAt = keyLineOf(block, key);
    if (!keyAt) {
        appendLine(block, key.trimmed().toLatin1() + '=' + value.toLatin1());
        if (changed)
            *changed = true;
        return true;
    }
    QByteArray& line = block.lines[*keyAt].text;
    // A line holding a NUL was read only up to it: it stays whole unless the value changes.
    const QByteArrayView visible = visibleText(line);
    if (visible.size() != line.size() &&
        latin1Trimmed(visible.sliced(visible.indexOf('=') + 1)) == value.trimmed().toLatin1()) {
        if (changed)
            *changed = false;
        return true;
    }
    QByteArray rewritten = line.left(line.indexOf('=')).trimmed() + '=' + value.toLatin1();
    if (changed)
        *changed = rewritten != line;
    line = std::move(rewritten);
    return true;
}

bool ProfileText::removeKey(const QString& section, const QString& key) {
    const std::optional<qsizetype> sectionAt = blockOf(section);
    // Read through the shared text: a text without the key is not copied for nothing.
    if (!sectionAt || !keyLineOf(std::as_const(d)->blocks[*sectionAt], key))
        return false;
    Block& block = d->blocks[*sectionAt];
    const FoldedName folded(key);
    // Line 0 is the section header.
    const auto removed =
        std::remove_if(block.lines.begin() + 1, block.lines.end(), [&folded](const Line& line) {
            const std::optional<QByteArrayView> name = keyName(line.text);
            return name && FoldedName(*name) == folded;
        });
    block.lines.erase(removed, block.lines.end());
    reindexKeys(block);
    return true;
}

bool ProfileText::removeSectionKeys(const QString& section, const LineFilter& remove) {
    const std::optional<qsizetype> sectionAt = blockOf(section);
    if (!sectionAt)
        return false;
    Block& block = d->blocks[*sectionAt];
    // Line 0 is the section header.
    const auto removed =
        std::remove_if(block.lines.begin() + 1, block.lines.end(), [&remove](const Line& line) {
            const std::optional<QString> reported = reportedLine(line.text);
            return reported && reported->contains(QLatin1Char('=')) &&
                   (!remove || remove(*reported));
        });
    if (removed == block.lines.end())
        return false;
    block.lines.erase(removed, block.lines.end());
    reindexKeys(block);
    return true;
}

} // namespace kl::platform
