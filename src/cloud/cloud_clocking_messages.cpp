#include "cloud/cloud_clocking_messages.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>

#include <QSet>

#include "base/value_helpers.h"
#include "cloud/cloud_clocking_values.h"
#include "device_common/record_identity.h"
#include "export/clocking_line.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;
using exporting::fieldText;
using platform::json::JsonWriter;

constexpr qsizetype MaxQueuedLineLength = 250;
constexpr qsizetype MinQueuedFields = 10;
// The export writer queues the notes of a cloud clocking as a twelfth field.
constexpr qsizetype MaxQueuedFields = 12;

// The clocking line of 11 fields of a version-1 record, without a line end.
QString version1Line(const model::TransactionRecord& record) {
    QStringList fields{fieldText(record.ClockId), fieldText(record.Direction),
                       fieldText(record.CardId), fieldText(record.DateText),
                       fieldText(record.TimeText)};
    for (int extra = 1; extra <= 6; ++extra)
        fields << fieldText(record.ExtraField[std::size_t(extra)]);
    return fields.join(u',');
}

// The largest whole number a double holds exactly: an "Id" written with a fraction or an
// exponent names a clocking only up to it.
constexpr double MostExactWhole = 9'007'199'254'740'992.0;

// The whole number an "Id" names a clocking by: decimal digits (a service past 2^31 clockings
// writes more than 32 bits), or a number written with a fraction or an exponent that has no
// fraction ("1e3", "7.0"). None for anything else: the acknowledgement names a clocking by its
// "Id" alone, and a rounded fraction or a number made of a text would name another one.
std::optional<qint64> clockingId(const QString& value) {
    bool digits = false;
    const qint64 id = value.toLongLong(&digits);
    if (digits)
        return id;
    bool numeric = false;
    const double number = base::funcStrToDouble(value, numeric);
    if (!numeric || std::trunc(number) != number || std::abs(number) > MostExactWhole)
        return std::nullopt;
    return qint64(number);
}

// One clocking of a version-1 reply as it was read: its record, and its "Id", which may be more
// than the record's 32 bits hold.
struct Version1Clocking {
    model::TransactionRecord record;
    qint64 id = 0;
    // The "Id" as the service wrote it, when it names no clocking (clockingId); else empty.
    QString oddId;
};

// One "key:value" part of a version-1 clocking.
void readV1Part(const QString& part, Version1Clocking& clocking) {
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0)
        return;
    model::TransactionRecord& record = clocking.record;
    const QString key = part.left(colon).trimmed().toLower();
    const QString value = part.mid(colon + 1).trimmed();
    if (key == u"timestampid"_s) {
        record.TimeStampId = value;
    } else if (key == u"employeeid"_s) {
        record.EmployeeCardNumber = value;
    } else if (key == u"id"_s) {
        const std::optional<qint64> id = value.isEmpty() ? 0 : clockingId(value);
        clocking.id = id.value_or(0);
        clocking.oddId = id ? QString() : value;
    } else if (key == u"cardnumber"_s) {
        record.CardId = value;
    } else if (key == u"direction"_s) {
        record.Direction = value;
    } else if (key == u"date"_s) {
        record.DateText = dayFirstDate(value).value_or(QString());
    } else if (key == u"time"_s) {
        record.TimeText = value;
    } else if (key == u"department"_s) {
        record.ExtraField[1] = value;
    } else if (key == u"costing1"_s) {
        record.ExtraField[2] = value;
    } else if (key == u"costing2"_s) {
        record.ExtraField[3] = value;
    } else if (key == u"gpslocation"_s) {
        record.ExtraField[5] = value;
    }
}

QByteArray jsonArray(const QList<QByteArray>& entries) {
    return '[' + entries.join(',') + ']';
}

// The name a listed clocking's acknowledgement gives it, without a copy: its "Id" in version 1,
// its "TimeStampID" in version 2. A clocking without one has the empty name.
using ListedName = std::pair<qint64, QByteArrayView>;

ListedName listedName(const ListedClocking& clocking, CloudApiVersion version) {
    if (version == CloudApiVersion::V1)
        return {clocking.id, {}};
    return {0, clocking.timeStampId};
}

// The indexes `named` of `list` in the order of their names; clockings of one name in list
// order.
std::vector<qsizetype> orderByName(const ClockingList& list, std::vector<qsizetype> named,
                                   CloudApiVersion version) {
    std::stable_sort(named.begin(), named.end(), [&](qsizetype left, qsizetype right) {
        return listedName(list[std::size_t(left)], version) <
               listedName(list[std::size_t(right)], version);
    });
    return named;
}

// Calls `take` with each clocking of a version-1 reply in turn; false when `take` answers
// false, which ends the reading there.
bool forEachVersion1Clocking(QByteArrayView reply,
                             const std::function<bool(const Version1Clocking&)>& take) {
    // Piece by piece, so a large reply is never held a second time as text. No byte of a
    // UTF-8 sequence is a "}", so the pieces split where the text's would.
    for (qsizetype start = 0, end = 0; (end = reply.indexOf('}', start)) >= 0; start = end + 1) {
        QString piece = QString::fromUtf8(reply.sliced(start, end - start));
        piece.remove(u'[').remove(u']').remove(u'{').remove(u'"');
        Version1Clocking clocking;
        clocking.record.ClockId = u"0001.0001"_s;
        for (const QString& part : piece.split(u','))
            readV1Part(part, clocking);
        if (!take(clocking))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> dayFirstDate(const QString& text) {
    const QString trimmed = text.trimmed();
    QDate date = QDateTime::fromString(trimmed, Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        bool valid = false;
        const QDateTime read = base::funcStrToDate(trimmed, valid);
        if (valid)
            date = read.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return date.toString(u"dd/MM/yyyy"_s);
}

QByteArray heldOnce(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.squeeze();
    return bytes;
}

bool subDeconstructCloudClockings(QByteArrayView reply, ClockingList& list, qint32& count,
                                  qsizetype most) {
    list.clear();
    // Room made once: a list of a million grown step by step would leave its smaller copies
    // behind in the heap.
    list.reserve(std::size_t(std::min(reply.count('}'), most)));
    const bool read = forEachVersion1Clocking(reply, [&](const Version1Clocking& clocking) {
        const model::TransactionRecord& record = clocking.record;
        list.push_back({clocking.id, heldOnce(record.TimeStampId), heldOnce(version1Line(record)),
                        heldOnce(clocking.oddId)});
        return qsizetype(list.size()) <= most;
    });
    if (read && !reply.isEmpty())
        count = qint32(list.size());
    return read;
}

QString acknowledgementKey(const ListedClocking& clocking, CloudApiVersion version) {
    if (version == CloudApiVersion::V2)
        return QString::fromUtf8(clocking.timeStampId);
    return clocking.id == 0 ? QString() : QString::number(clocking.id);
}

QString listedIdentity(const ListedClocking& clocking, CloudApiVersion version) {
    const QString name = version == CloudApiVersion::V1 && !clocking.oddId.isEmpty()
                             ? QString::fromUtf8(clocking.oddId)
                             : acknowledgementKey(clocking, version);
    return device_common::recordIdentity({name, QString::fromUtf8(clocking.line)});
}

QString unnamedReason(const ListedClocking& clocking, CloudApiVersion version) {
    if (version == CloudApiVersion::V2)
        return NoTimeStampIdReason;
    if (!clocking.oddId.isEmpty())
        return u"the clocking's Id %1 is no whole number the acknowledgement can name"_s.arg(
            QString::fromUtf8(clocking.oddId));
    return u"the clocking has no Id the acknowledgement can name"_s;
}

std::vector<qsizetype> acknowledgedNames(const ClockingList& list, qsizetype count,
                                         CloudApiVersion version) {
    std::vector<qsizetype> first(static_cast<std::size_t>(count));
    std::iota(first.begin(), first.end(), 0);
    const std::vector<qsizetype> order = orderByName(list, std::move(first), version);
    std::vector<bool> named(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < order.size(); ++k) {
        const ListedName name = listedName(list[std::size_t(order[k])], version);
        named[std::size_t(order[k])] =
            name != ListedName() &&
            (k == 0 || name != listedName(list[std::size_t(order[k - 1])], version));
    }
    std::vector<qsizetype> indexes;
    indexes.reserve(std::size_t(std::count(named.begin(), named.end(), true)));
    for (qsizetype k = 0; k < count; ++k) {
        if (named[std::size_t(k)])
            indexes.push_back(k);
    }
    return indexes;
}

std::vector<bool> otherContentsUnderOneName(const ClockingList& list, CloudApiVersion version,
                                            qsizetype& contents) {
    std::vector<qsizetype> all(list.size());
    std::iota(all.begin(), all.end(), 0);
    const std::vector<qsizetype> order = orderByName(list, std::move(all), version);
    std::vector<bool> other(list.size());
    contents = 0;
    // Each name's clockings in list order, the first of them the clocking.
    for (auto group = order.begin(); group != order.end();) {
        const ListedName name = listedName(list[std::size_t(*group)], version);
        const auto end = std::find_if(group, order.end(), [&](qsizetype index) {
            return listedName(list[std::size_t(index)], version) != name;
        });
        const QByteArray& first = list[std::size_t(*group)].line;
        QSet<QByteArray> lines;
        for (auto at = group + 1; at != end && name != ListedName(); ++at) {
            const QByteArray& line = list[std::size_t(*at)].line;
            if (line != first) {
                other[std::size_t(*at)] = true;
                lines.insert(line);
            }
        }
        contents += lines.size();
        group = end;
    }
    return other;
}

qsizetype confirmedByEcho(QByteArrayView echo, const ClockingList& list,
                          const std::vector<qsizetype>& named, CloudApiVersion version) {
    const std::vector<qsizetype> order = orderByName(list, named, version);
    std::vector<bool> confirmed(list.size());
    qsizetype found = 0;
    forEachVersion1Clocking(echo, [&](const Version1Clocking& clocking) {
        const QByteArray stamp = clocking.record.TimeStampId.toUtf8();
        const ListedName name =
            version == CloudApiVersion::V1 ? ListedName(clocking.id, {}) : ListedName(0, stamp);
        const auto at = std::lower_bound(
            order.begin(), order.end(), name, [&](qsizetype index, const ListedName& wanted) {
                return listedName(list[std::size_t(index)], version) < wanted;
            });
        if (name != ListedName() && at != order.end() &&
            listedName(list[std::size_t(*at)], version) == name && !confirmed[std::size_t(*at)]) {
            confirmed[std::size_t(*at)] = true;
            ++found;
        }
        return true;
    });
    return found;
}

QByteArray subConstructCloudClockingsUpdateBody(const ClockingList& list,
                                                const std::vector<qsizetype>& named,
                                                CloudApiVersion version) {
    // Made room for once: the acknowledgement of a long list is tens of megabytes.
    constexpr qsizetype EntryBytes = 40;
    QByteArray body;
    body.reserve(qsizetype(named.size()) * EntryBytes + 2);
    body += '[';
    for (const qsizetype k : named) {
        const ListedClocking& clocking = list[std::size_t(k)];
        platform::json::JsonWriter entry;
        if (version == CloudApiVersion::V1)
            entry.setNumber(u"Id"_s, clocking.id);
        else
            entry.setText(u"TimeStampID"_s, QString::fromUtf8(clocking.timeStampId));
        entry.setNumber(u"IsProcessed"_s, 1);
        if (body.size() > 1)
            body += ',';
        body += entry.compactText();
    }
    return body + ']';
}

QByteArray subConstructAPIV2CloudClockingsBody(const QList<QByteArray>& names, qsizetype first,
                                               qint32& entries) {
    QList<QByteArray> written;
    for (qsizetype k = first; k < names.size() && written.size() < CloudBatchSize; ++k) {
        platform::json::JsonWriter entry;
        entry.setText(u"TimeStampID"_s, QString::fromUtf8(names[k]));
        entry.setText(u"IsProcessed"_s, u"True"_s);
        written << entry.compactText();
    }
    entries = qint32(written.size());
    return jsonArray(written);
}

QByteArray subConstructCloudClockings(const CloudClockings& queue, qint32& consumed,
                                      qint32& entries, QStringList& refused) {
    QList<QByteArray> written;
    consumed = 0;
    for (const model::TransactionRecord& queued : queue) {
        if (written.size() == CloudBatchSize)
            break;
        ++consumed;
        model::TransactionRecord record;
        if (!subTimeStampToCloudRecord(queued.RawLine, record)) {
            refused << queued.RawLine;
            continue;
        }
        platform::json::JsonWriter entry;
        entry.setText(u"SerialNumber"_s, record.SerialNumber);
        entry.setText(u"CardNumber"_s, record.CardId);
        entry.setText(u"Direction"_s, record.Direction);
        entry.setText(u"Date"_s, record.DateText);
        entry.setText(u"Time"_s, record.TimeText);
        for (int level = 1; level <= 6; ++level)
            entry.setText(u"JobActivityLevel%1"_s.arg(level),
                          record.ExtraField[std::size_t(level)]);
        entry.setNumber(u"IsProcessed"_s, 0);
        written << entry.compactText();
    }
    entries = qint32(written.size());
    return jsonArray(written);
}

bool subTimeStampToCloudRecord(const QString& line, model::TransactionRecord& record) {
    record = model::TransactionRecord();
    if (line.trimmed().isEmpty() || line.size() > MaxQueuedLineLength)
        return false;
    const QStringList fields = line.split(u',');
    if (fields.size() < MinQueuedFields || fields.size() > MaxQueuedFields)
        return false;
    const QDate date = QDate::fromString(fields[3].trimmed(), u"d/M/yyyy"_s);
    if (!date.isValid())
        return false;
    record.ClockId = fields[0];
    record.SerialNumber = fields[0];
    record.Direction = fields[1];
    record.CardId = fields[2];
    record.DateText = date.toString(u"yyyy-MM-dd"_s);
    record.TimeText = fields[4];
    for (int extra = 1; extra <= 6 && 4 + extra < fields.size(); ++extra)
        record.ExtraField[std::size_t(extra)] = fields[4 + extra];
    if (fields.size() == MaxQueuedFields)
        record.Notes = fields[11];
    return true;
}

} // namespace kl::cloud
