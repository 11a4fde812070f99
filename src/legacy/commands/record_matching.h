#pragma once

#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

#include <QString>

#include "model/data_records.h"

namespace kl::base {
class ErrorReporter;
}

namespace kl::legacy::commands {

// The loaded upload file: its lines in file order and one spare record with an empty key
// after them. Every operation here works on the whole range, spare record included.
using FileDetailsTable = std::vector<model::FileDetailsRecord>;

// The key of the lines meant for every clock.
inline const QString AllClocksKey = QStringLiteral("****.****");
// The exact key of the first all-clocks line once the keys are numbered.
inline const QString FirstAllClocksKey = QStringLiteral("****.****-1");

// Keys are ordered and matched as text without regard to letter case; the empty key comes
// first and "*" before the digits, so the all-clocks lines sort ahead of every clock's own.

// Sorts entries `first` to `last` of `table` in place by key: a quicksort on the middle entry's
// key that exchanges whole records. It does not keep the file order of equal keys, and that
// order is the order in which a clock receives its lines, so the exact partitioning matters.
// False, reported, when the range lies outside the table.
bool blnKeySort(base::ErrorReporter& errors, FileDetailsTable& table, qint64 first, qint64 last);

// Sorts the whole upload `table`; when that fails, "Sort file details was not
// successful.  Please check file." is reported (logged only).
bool blnSortFileDetails(base::ErrorReporter& errors, FileDetailsTable& table);

// Numbers the keys of the sorted upload `table`: every non-empty key gets "-" and its
// running number within its run of equal keys ("****.****-1", "****.****-2", ...).
bool blnResequenceInputFile(base::ErrorReporter& errors, FileDetailsTable& table);

// Binary search of entries `first` to `last` for the entry whose whole key equals `key`:
// `found` and its `index` (-1 when not found). False, reported, for a range outside the table.
bool blnBinarySearchRecs(base::ErrorReporter& errors, const FileDetailsTable& table, qint64 first,
                         qint64 last, const QString& key, bool& found, qint64& index);

// Looks up `key` (the first all-clocks key) in `table` and, when found, appends
// the payload of every all-clocks entry from there to the end of the table, without its outer
// blanks and with CR LF, to `data`. False when the search failed.
bool blnSearchWildCards(base::ErrorReporter& errors, const FileDetailsTable& table, qint64 first,
                        qint64 last, const QString& key, bool& found, qint64& index, QString& data);

// The part of each key of a table that names its clock (the first nine characters), folded
// to one letter case, and the entries of each such key in table order, bucketed in one pass:
// gathering a clock's lines reads only its own entries and the all-clocks ones, so a run over
// hundreds of clocks and tens of thousands of lines costs about one pass over the table, however
// many clocks there are. It stays valid while the
// table keeps its order and its keys their first nine characters (the numbering only
// appends); a table loaded anew needs a new index.
class ClockKeyIndex {
public:
    explicit ClockKeyIndex(const FileDetailsTable& table);

    qsizetype size() const { return m_size; }

    // A key's first nine characters folded, four to a word, and its length in the last
    // word; a text longer than nine characters (which no key can match) has the length ten.
    struct ClockKey {
        std::array<quint64, 3> words{};
        bool operator==(const ClockKey& other) const {
            return ((words[0] ^ other.words[0]) | (words[1] ^ other.words[1]) |
                    (words[2] ^ other.words[2])) == 0;
        }
    };
    static ClockKey clockKeyOf(QStringView text);
    // The entries whose key is `key`, in table order.
    const std::vector<qsizetype>& entriesOf(const ClockKey& key) const;

private:
    struct ClockKeyHash {
        size_t operator()(const ClockKey& key) const {
            return std::hash<quint64>()(key.words[0] ^ (key.words[1] * 0x9E3779B97F4A7C15ULL) ^
                                        (key.words[2] << 7));
        }
    };

    qsizetype m_size = 0;
    std::unordered_map<ClockKey, std::vector<qsizetype>, ClockKeyHash> m_entriesByKey;
};

// Gathers into `payload` (the run's CurrentPayload), in table order, the payloads of entries
// `first` to `last` of `table` whose key (its first nine characters) is `clockKey` or the
// all-clocks key, each without its outer blanks and with CR LF. `keys` is the index of the
// table. True when at least one entry was gathered: a clock without lines of its own still
// takes the all-clocks lines.
bool blnSearchSpecificCards(base::ErrorReporter& errors, const FileDetailsTable& table,
                            const ClockKeyIndex& keys, qint64 first, qint64 last,
                            const QString& clockKey, QString& payload);

// The number of requests the legacy exchange cuts `payload` into: 0 for a payload of blanks,
// else one per 1,024 characters, each cut back to end with its last line feed.
qint32 lngFindNoOfPacketsToSend(const QString& payload);

} // namespace kl::legacy::commands
