#include "legacy/commands/record_matching.h"

#include <algorithm>
#include <utility>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "base/value_helpers.h"
#include "legacy/link/request_packets.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;

constexpr qsizetype ClockKeyLength = 9;

// Keys are plain Latin-1 addresses, and a run compares every key with every clock, so the
// comparisons fold ASCII letters inline and leave other characters to Qt's case folding.
char16_t folded(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    return QChar::toCaseFolded(c);
}

// Negative, zero or positive as `a` sorts before, with or after `b`; a key that is the start
// of a longer one sorts first.
int compareKeys(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t fx = folded(x);
        const char16_t fy = folded(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Clock addresses share their site part and differ at the end, so equality is tested from
// the last character back: most keys are rejected at the first character looked at.
bool sameKey(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y && folded(x) != folded(y))
            return false;
    }
    return true;
}

QStringView clockPart(const QString& key) {
    return QStringView(key).left(ClockKeyLength);
}

// The payload as the clock receives it: without the blanks at either end (tabs stay), and
// ended by CR LF.
void appendLine(QString& data, const QString& payload) {
    qsizetype begin = 0;
    qsizetype end = payload.size();
    while (begin < end && payload[begin] == u' ')
        ++begin;
    while (end > begin && payload[end - 1] == u' ')
        --end;
    data += QStringView(payload).sliced(begin, end - begin);
    data += u"\r\n"_s;
}

bool inTable(const FileDetailsTable& table, qint64 first, qint64 last) {
    return first >= 0 && last >= first && last < qint64(table.size());
}

void reportRange(base::ErrorReporter& errors, const QString& procedure, qint64 first, qint64 last,
                 const FileDetailsTable& table) {
    errors.subReportError(
        false, u"frmComms"_s, procedure + u"()"_s, QString(),
        base::ErrorNumber::SubscriptOutOfRange,
        u"Subscript out of range: entries %1 to %2 of a table of %3"_s.arg(first).arg(last).arg(
            table.size()));
}

// One level of the quicksort; the caller goes on with the two parts it leaves.
void partition(FileDetailsTable& table, qint64 first, qint64 last, qint64& i, qint64& j) {
    i = first;
    j = last;
    const QString pivot = table[size_t((first + last) / 2)].Key;
    do {
        while (compareKeys(table[size_t(i)].Key, pivot) < 0)
            ++i;
        while (compareKeys(table[size_t(j)].Key, pivot) > 0)
            --j;
        if (i <= j) {
            std::swap(table[size_t(i)], table[size_t(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
}

} // namespace

bool blnKeySort(base::ErrorReporter& errors, FileDetailsTable& table, qint64 first, qint64 last) {
    if (first >= last)
        return true;
    if (!inTable(table, first, last)) {
        reportRange(errors, u"blnKeySort"_s, first, last, table);
        return false;
    }
    // The two parts of a partition are disjoint, so sorting the smaller one first and looping
    // on the larger gives the same order as sorting them left to right, with a recursion no
    // deeper than log2 of the table.
    while (first < last) {
        qint64 i = 0;
        qint64 j = 0;
        partition(table, first, last, i, j);
        if (j - first < last - i) {
            if (first < j)
                blnKeySort(errors, table, first, j);
            first = i;
        } else {
            if (i < last)
                blnKeySort(errors, table, i, last);
            last = j;
        }
    }
    return true;
}

bool blnSortFileDetails(base::ErrorReporter& errors, FileDetailsTable& table) {
    if (blnKeySort(errors, table, 0, qint64(table.size()) - 1))
        return true;
    errors.subReportError(false, u"frmComms"_s,
                          u"Sort file details was not successful.  Please check file."_s, QString(),
                          0, QString());
    return false;
}

bool blnResequenceInputFile(base::ErrorReporter& errors, FileDetailsTable& table) {
    const qint64 upper = qint64(table.size()) - 1;
    if (upper < 1)
        return true;

    qint64 j = 0;
    QString previous;
    while (previous.isEmpty()) {
        if (j > upper) {
            reportRange(errors, u"blnResequenceInputFile"_s, 0, j, table);
            return false;
        }
        previous = table[size_t(j)].Key;
        if (!previous.isEmpty())
            table[size_t(j)].Key = previous + u"-1"_s;
        ++j;
    }

    qint32 count = 1;
    for (qint64 i = j; i <= upper; ++i) {
        QString& key = table[size_t(i)].Key;
        if (sameKey(key, previous)) {
            ++count;
        } else {
            previous = key;
            count = 1;
        }
        if (!key.isEmpty())
            key += u'-' + QString::number(count);
    }
    return true;
}

bool blnBinarySearchRecs(base::ErrorReporter& errors, const FileDetailsTable& table, qint64 first,
                         qint64 last, const QString& key, bool& found, qint64& index) {
    found = false;
    index = -1;
    if (first <= last && !inTable(table, first, last)) {
        reportRange(errors, u"blnBinarySearchRecs"_s, first, last, table);
        return false;
    }
    qint64 low = first;
    qint64 high = last;
    while (!found && low <= high) {
        const qint64 middle = (low + high) / 2;
        const int order = compareKeys(key, table[size_t(middle)].Key);
        if (order == 0) {
            found = true;
            index = middle;
        } else if (order < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return true;
}

bool blnSearchWildCards(base::ErrorReporter& errors, const FileDetailsTable& table, qint64 first,
                        qint64 last, const QString& key, bool& found, qint64& index,
                        QString& data) {
    if (!blnBinarySearchRecs(errors, table, first, last, key, found, index))
        return false;
    if (!found)
        return true;
    for (size_t i = size_t(index); i < table.size(); ++i) {
        if (sameKey(clockPart(table[i].Key), AllClocksKey))
            appendLine(data, table[i].Payload);
    }
    return true;
}

ClockKeyIndex::ClockKeyIndex(const FileDetailsTable& table) {
    for (const model::FileDetailsRecord& record : table)
        m_entriesByKey[clockKeyOf(clockPart(record.Key))].push_back(m_size++);
}

const std::vector<qsizetype>& ClockKeyIndex::entriesOf(const ClockKey& key) const {
    static const std::vector<qsizetype> None;
    const auto found = m_entriesByKey.find(key);
    return found == m_entriesByKey.end() ? None : found->second;
}

ClockKeyIndex::ClockKey ClockKeyIndex::clockKeyOf(QStringView text) {
    constexpr int CharsPerWord = 4;
    constexpr int BitsPerChar = 16;
    ClockKey key;
    const qsizetype length = std::min(text.size(), ClockKeyLength + 1);
    for (qsizetype i = 0; i < std::min(length, ClockKeyLength); ++i)
        key.words[size_t(i / CharsPerWord)] |= quint64(folded(text[i].unicode()))
                                               << (BitsPerChar * (i % CharsPerWord));
    key.words[2] |= quint64(length) << BitsPerChar;
    return key;
}

bool blnSearchSpecificCards(base::ErrorReporter& errors, const FileDetailsTable& table,
                            const ClockKeyIndex& keys, qint64 first, qint64 last,
                            const QString& clockKey, QString& payload) {
    payload.clear();
    if (first <= last && (!inTable(table, first, last) || last >= keys.size())) {
        reportRange(errors, u"blnSearchSpecificCards"_s, first, last, table);
        return false;
    }
    // The clock's entries and the all-clocks entries within the range, merged in table order;
    // an entry that is both (the clock key is the all-clocks key) is taken twice.
    const std::vector<qsizetype>& own = keys.entriesOf(ClockKeyIndex::clockKeyOf(clockKey));
    const std::vector<qsizetype>& everyClock =
        keys.entriesOf(ClockKeyIndex::clockKeyOf(AllClocksKey));
    auto nextOwn = std::lower_bound(own.begin(), own.end(), first);
    auto nextEvery = std::lower_bound(everyClock.begin(), everyClock.end(), first);
    const auto inRange = [last](auto it, const std::vector<qsizetype>& entries) {
        return it != entries.end() && *it <= last;
    };
    bool taken = false;
    while (inRange(nextOwn, own) || inRange(nextEvery, everyClock)) {
        taken = true;
        if (inRange(nextOwn, own) && (!inRange(nextEvery, everyClock) || *nextOwn <= *nextEvery))
            appendLine(payload, table[size_t(*nextOwn++)].Payload);
        else
            appendLine(payload, table[size_t(*nextEvery++)].Payload);
    }
    return taken;
}

qint32 lngFindNoOfPacketsToSend(const QString& payload) {
    if (base::blnIsBlankText(payload))
        return 0;
    // Counted with the exchange's own cutting, so the count always matches what it sends.
    return legacy::link::countPackets(payload);
}

} // namespace kl::legacy::commands
