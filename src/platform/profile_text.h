#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

namespace kl::platform {

// The text of one INI file in memory, read and changed the way the Windows profile calls
// do it: section and key names match without regard to letter case, blanks around names
// and values are not part of them, the first of two equal sections or keys is the one that
// counts, and lines starting with ";" are comments. A change touches one line only; every
// other line, comments and unknown sections included, keeps its bytes and its line end.
// Bytes are Latin-1 characters, so every byte survives a round trip.
class ProfileText {
public:
    // Splits `bytes` into lines; CR LF, LF and a lone CR all end a line and are kept. A NUL
    // ends what a line says (its name or value) to value(), as it ends a C string; the bytes
    // after it are kept until the line is rewritten with another value.
    static ProfileText parse(const QByteArray& bytes);

    QByteArray serialize() const;

    // The trimmed value of `key`, or nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // What sectionLines shows a NUL byte as: no byte of the file reads as it.
    static constexpr char16_t NulStandIn = u'\uFFFD';

    // The section's lines in file order as "key=value" with blanks around key and value
    // dropped (a line without "=" as its trimmed text), leaving out empty lines and
    // comments; nothing when the section is missing. A line holding a NUL is given whole,
    // each NUL as NulStandIn.
    std::optional<QStringList> sectionLines(const QString& section) const;

    // The line number (1 for the first line of the file) of the line that holds `key`, the
    // one value() reads; nothing when the section or the key is missing.
    std::optional<qsizetype> keyLineNumber(const QString& section, const QString& key) const;

    // Sets `key` to `value`: an existing key's line is rewritten in place as
    // "<key as spelt in the file>=<value>" (a line holding a NUL only when `value` differs
    // from what value() reads of it), a new key goes after the last line of its section, and
    // a new section goes to the end of the file. New lines take the file's line end (CRLF for
    // a new file). Refuses, with the reason in `failure`, names and values that
    // would break the line structure: a line break or NUL anywhere, "]" in a section name,
    // "=" in a key, or an empty name. `changed`, when given, says whether the text now differs.
    bool setValue(const QString& section, const QString& key, const QString& value,
                  QString& failure, bool* changed = nullptr);

    // Removes every line of `key` in `section`, so no later duplicate can stand in for it; the
    // section header and every other line keep their bytes. False when there was no such key.
    bool removeKey(const QString& section, const QString& key);

    // Takes a line as sectionLines reports it.
    using LineFilter = std::function<bool(const QString& line)>;

    // Removes, in one pass, every line of `section` that sectionLines reports with a "=" (and
    // that `remove` accepts, when given), so the section can be written whole again; its
    // header, comments, blank lines and lines without "=" stay. False when nothing went.
    bool removeSectionKeys(const QString& section, const LineFilter& remove = {});

private:
    struct Line {
        QByteArray text;
        QByteArray end; // "\r\n", "\n", or empty for a last line without a line end
    };
    // The lines before the first section header (no name, no header line), or one section:
    // its header line followed by its body.
    struct Block {
        std::vector<Line> lines;
        QHash<QByteArray, qsizetype> keyLines; // folded key -> index in `lines`, first one wins
    };
    // Shared by the copies of a text until one of them changes, so a reading of many keys can
    // hold the parse of a file for as long as it reads.
    struct Data : QSharedData {
        // The bytes parsed: the lines not rewritten since point into them rather than hold
        // copies of their own.
        QByteArray parsed;
        std::vector<Block> blocks{Block{}};
        QHash<QByteArray, qsizetype> sections; // folded name -> index in blocks, first one wins
        QByteArray lineEnd = QByteArrayLiteral("\r\n");
    };

    // Where a key's line is: its block and its index in the block's lines.
    struct KeyLine {
        const Block* block;
        qsizetype index;
    };

    // The index in the blocks of the first section of that name.
    std::optional<qsizetype> blockOf(const QString& section) const;
    // The index in the block's lines of the first line of that key.
    static std::optional<qsizetype> keyLineOf(const Block& block, const QString& key);
    const Block* findBlock(const QString& section) const;
    std::optional<KeyLine> findKeyLine(const QString& section, const QString& key) const;
    void reindexKeys(Block& block);
    void appendLine(Block& block, const QByteArray& text);
    static void indexKey(Block& block, qsizetype lineIndex);

    QSharedDataPointer<Data> d{new Data};
};

} // namespace kl::platform
