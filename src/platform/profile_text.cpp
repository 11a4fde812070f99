#include "platform/profile_text.h"

#include <algorithm>

namespace kl::platform {

namespace {

bool isComment(const QByteArray& trimmed) {
    return trimmed.startsWith(';');
}

bool breaksLine(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

// What the profile calls see of a line: they read C strings, so a NUL ends it. The bytes after
// it stay in the file until the line is rewritten.
QByteArray visibleText(const QByteArray& line) {
    const qsizetype nul = line.indexOf('\0');
    return nul < 0 ? line : line.left(nul);
}

// A section line as sectionLines reports it: "key=value" with blanks around key and value
// dropped, or the trimmed text; nothing for a blank line or a comment.
std::optional<QString> reportedLine(const QByteArray& line) {
    const QByteArray trimmed = visibleText(line).trimmed();
    if (trimmed.isEmpty() || isComment(trimmed))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return QString::fromLatin1(trimmed);
    return QString::fromLatin1(trimmed.left(equals)).trimmed() + QLatin1Char('=') +
           QString::fromLatin1(trimmed.mid(equals + 1)).trimmed();
}

// The end of the line that starts at `start`: the first CR or LF, or the end of the bytes.
qsizetype lineEndAt(const QByteArray& bytes, qsizetype start) {
    for (qsizetype at = start; at < bytes.size(); ++at) {
        if (bytes.at(at) == '\r' || bytes.at(at) == '\n')
            return at;
    }
    return bytes.size();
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

std::optional<QString> ProfileText::sectionName(const QByteArray& line) {
    const QByteArray trimmed = visibleText(line).trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return QString::fromLatin1(trimmed.mid(1, close - 1)).trimmed();
}

std::optional<QString> ProfileText::keyName(const QByteArray& line) {
    const QByteArray trimmed = visibleText(line).trimmed();
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0 || isComment(trimmed))
        return std::nullopt;
    const QString key = QString::fromLatin1(trimmed.left(equals)).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

ProfileText ProfileText::parse(const QByteArray& bytes) {
    ProfileText text;
    bool lineEndSeen = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = lineEndAt(bytes, start);
        Line line;
        line.text = bytes.mid(start, end - start);
        // CR LF, LF or a lone CR, as the files of older Windows and Mac programs end lines.
        qsizetype next = end;
        if (next < bytes.size() && bytes.at(next) == '\r')
            ++next;
        if (next < bytes.size() && bytes.at(next) == '\n')
            ++next;
        line.end = lineEnd(QByteArrayView(bytes).sliced(end, next - end));
        start = next;
        if (!line.end.isEmpty() && !lineEndSeen) {
            text.m_lineEnd = line.end;
            lineEndSeen = true;
        }
        if (const std::optional<QString> name = sectionName(line.text)) {
            Block block;
            block.foldedName = fold(*name);
            if (!text.m_sections.contains(block.foldedName))
                text.m_sections.insert(block.foldedName, text.m_blocks.size());
            text.m_blocks.push_back(std::move(block));
        }
        Block& current = text.m_blocks.back();
        current.lines.push_back(std::move(line));
        if (text.m_blocks.size() > 1)
            text.indexKey(current, current.lines.size() - 1);
    }
    return text;
}

void ProfileText::indexKey(Block& block, qsizetype lineIndex) {
    const std::optional<QString> key = keyName(block.lines[lineIndex].text);
    if (!key)
        return;
    const QString folded = fold(*key);
    if (!block.keyLines.contains(folded))
        block.keyLines.insert(folded, lineIndex);
}

void ProfileText::reindexKeys(Block& block) {
    block.keyLines.clear();
    for (size_t i = 1; i < block.lines.size(); ++i)
        indexKey(block, static_cast<qsizetype>(i));
}

QByteArray ProfileText::serialize() const {
    QByteArray bytes;
    for (const Block& block : m_blocks) {
        for (const Line& line : block.lines)
            bytes += line.text + line.end;
    }
    return bytes;
}

const ProfileText::Block* ProfileText::findBlock(const QString& section) const {
    const auto found = m_sections.constFind(fold(section));
    return found == m_sections.constEnd() ? nullptr : &m_blocks[*found];
}

std::optional<ProfileText::KeyLine> ProfileText::findKeyLine(const QString& section,
                                                             const QString& key) const {
    const Block* block = findBlock(section);
    if (!block)
        return std::nullopt;
    const auto found = block->keyLines.constFind(fold(key));
    if (found == block->keyLines.constEnd())
        return std::nullopt;
    return KeyLine{block, *found};
}

std::optional<QString> ProfileText::value(const QString& section, const QString& key) const {
    const std::optional<KeyLine> found = findKeyLine(section, key);
    if (!found)
        return std::nullopt;
    const QByteArray line = visibleText(found->block->lines[found->index].text);
    return QString::fromLatin1(line.mid(line.indexOf('=') + 1)).trimmed();
}

std::optional<qsizetype> ProfileText::keyLineNumber(const QString& section,
                                                    const QString& key) const {
    const std::optional<KeyLine> found = findKeyLine(section, key);
    if (!found)
        return std::nullopt;
    qsizetype linesBefore = 0;
    for (const Block* earlier = m_blocks.data(); earlier != found->block; ++earlier)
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
        previous.end = m_lineEnd;
    block.lines.insert(block.lines.begin() + at, Line{text, m_lineEnd});
    // Only blank lines follow the new one, so no indexed key has moved.
    indexKey(block, at);
}

// Names are nearly always ASCII: folded here a character at a time, which costs a fraction of
// the full Unicode folding every look-up would otherwise pay.
QString ProfileText::fold(const QString& name) {
    QString folded = name.trimmed();
    const qsizetype length = folded.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = folded.at(i).unicode();
        if (c >= 0x80)
            return folded.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            folded[i] = QChar(char16_t(c + (u'a' - u'A')));
    }
    return folded;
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
    const QString folded = fold(section);
    auto sectionAt = m_sections.constFind(folded);
    if (sectionAt == m_sections.constEnd()) {
        Block& last = m_blocks.back();
        if (!last.lines.empty() && last.lines.back().end.isEmpty())
            last.lines.back().end = m_lineEnd;
        Block block;
        block.foldedName = folded;
        block.lines.push_back(Line{'[' + section.trimmed().toLatin1() + ']', m_lineEnd});
        sectionAt = m_sections.insert(folded, m_blocks.size());
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks[*sectionAt];
    const auto keyAt = block.keyLines.constFind(fold(key));
    if (keyAt == block.keyLines.constEnd()) {
        appendLine(block, key.trimmed().toLatin1() + '=' + value.toLatin1());
        if (changed)
            *changed = true;
        return true;
    }
    QByteArray& line = block.lines[*keyAt].text;
    QByteArray rewritten = line.left(line.indexOf('=')).trimmed() + '=' + value.toLatin1();
    if (changed)
        *changed = rewritten != line;
    line = std::move(rewritten);
    return true;
}

bool ProfileText::removeKey(const QString& section, const QString& key) {
    const auto sectionAt = m_sections.constFind(fold(section));
    if (sectionAt == m_sections.constEnd())
        return false;
    Block& block = m_blocks[*sectionAt];
    const QString folded = fold(key);
    if (!block.keyLines.contains(folded))
        return false;
    // Line 0 is the section header.
    const auto removed =
        std::remove_if(block.lines.begin() + 1, block.lines.end(), [&folded](const Line& line) {
            const std::optional<QString> name = keyName(line.text);
            return name && fold(*name) == folded;
        });
    block.lines.erase(removed, block.lines.end());
    reindexKeys(block);
    return true;
}

bool ProfileText::removeSectionKeys(const QString& section, const LineFilter& remove) {
    const auto sectionAt = m_sections.constFind(fold(section));
    if (sectionAt == m_sections.constEnd())
        return false;
    Block& block = m_blocks[*sectionAt];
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
