/*
 * Supplies the clock window's "Sort by:" and "Display As:" lists and builds from them each clock's
 * list text and the order of the kept clocks. clockListText turns each digit of a display order
 * into one part of the text. clockListOrder pairs every kept clock with a SortKey from sortKey and
 * with its case-folded list text, then sorts on both. Clocks with equal keys therefore fall back
 * to their text and then to their position. rowForStoredChoice maps a stored number back to a row
 * of either list.
 */
#include "clocks/clock_list_choices.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

#include "app/list_search.h"
#include "base/value_helpers.h"
#include "clocks/clock_profile_rules.h"
#include "model/device_family.h"

namespace kl::clocks {

using namespace Qt::StringLiterals;

const QList<Choice>& sortChoices() {
    // The numbers are the SortBy constants that sortKey switches on.
    static const QList<Choice> choices = {{u"Name"_s, 0},
                                          {u"Connection Type"_s, 1},
                                          {u"Site.Clock"_s, 2},
                                          {u"IP Address"_s, 3},
                                          {u"Time Zone"_s, 4}};
    return choices;
}

const QList<Choice>& displayChoices() {
    // Row positions differ from the stored numbers, so a stored setting is found by its number
    // through rowForStoredChoice, never used as a row index.
    static const QList<Choice> choices = {
        {u"Name Only"_s, 1},           {u"Name-Network"_s, 12},
        {u"Name-Network-Site"_s, 123}, {u"Name-Site-Network"_s, 132},
        {u"Network Only"_s, 2},        {u"Network-Name"_s, 21},
        {u"Network-Name-Site"_s, 213}, {u"Network-Site-Name"_s, 231},
        {u"Site Only"_s, 3},           {u"Site-Name"_s, 31},
        {u"Site-Network-Name"_s, 321}, {u"Site-Name-Network"_s, 312}};
    return choices;
}

qint32 rowForStoredChoice(const QList<Choice>& choices, const QString& stored) {
    bool valid = false;
    // Text that fails to read as a number lands on row 0, the default.
    const qint32 value = base::lngStrToLong(stored, valid);
    if (!valid)
        return 0;
    QList<qint32> numbers;
    for (const Choice& choice : choices)
        numbers.append(choice.itemData);
    // qMax turns any negative index into row 0.
    return qMax(app::findEntryByItemData(numbers, value), 0);
}

namespace {

QString orNotSet(const QString& value) {
    return value.isEmpty() ? u"[Not Set]"_s : value;
}

// The network part: the value the connection letter uses; other letters give nothing.
QString networkPart(const model::ClockRecord& clock) {
    // Cloud families show "[NA]" whatever their connection letter says.
    if (model::deviceFamilyFacts(clock.DeviceFamily).reachedThroughCloudService)
        return u"[NA]"_s;
    // Letters are compared upper-cased, and "G" shows the IP address just as "N" does. Any other
    // letter gives an empty part, which still gets its trailing blank.
    const QString letter = clock.ConnectionType.toUpper();
    if (letter == u"N"_s || letter == u"G"_s)
        return orNotSet(clock.IPAddress);
    if (letter == u"D"_s)
        return orNotSet(clock.HostName);
    if (letter == u"S"_s)
        return orNotSet(clock.CommPort);
    if (letter == u"M"_s)
        return orNotSet(clock.PhoneNumber);
    return QString();
}

QString listPart(const model::ClockRecord& clock, QChar digit) {
    switch (digit.unicode()) {
    case u'1':
        return orNotSet(clock.ClockName);
    case u'2':
        return networkPart(clock);
    case u'3':
        return orNotSet(clock.SiteNumber) + u'.' + orNotSet(clock.ClockNumber);
    default:
        return QString();
    }
}

} // namespace

QString clockListText(const model::ClockRecord& clock, qint32 order) {
    QString text;
    for (const QChar digit : QString::number(order)) {
        if (!text.isEmpty())
            text += u"- "_s;
        text += listPart(clock, digit) + u' ';
    }
    // The tag follows the blank after the last part.
    if (!clock.Enabled)
        text += u"[Disabled]"_s;
    return text;
}

namespace {

// Used as a key so that clocks without a readable value sort after all others.
constexpr qint64 Last = std::numeric_limits<qint64>::max();

// What a clock is sorted by: two numbers, then a text, compared in that order.
struct SortKey {
    qint64 first = 0;
    qint64 second = 0;
    QString text;
};

// A site or clock number that is not a whole number sorts after every numbered one.
qint64 wholeNumberOrLast(const QString& text) {
    bool valid = false;
    const qint64 value = text.trimmed().toLongLong(&valid);
    return valid ? value : Last;
}

// The dotted IPv4 address as one number; nothing for any other text.
std::optional<qint64> ipv4Number(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    qint64 number = 0;
    for (const QString& part : parts) {
        bool valid = false;
        const int value = part.toInt(&valid);
        if (!valid || value < 0 || value > 255)
            return std::nullopt;
        number = number * 256 + value;
    }
    return number;
}

bool reachedThroughCloud(const model::ClockRecord& clock) {
    return model::deviceFamilyFacts(clock.DeviceFamily).reachedThroughCloudService;
}

SortKey sortKey(const model::ClockRecord& clock, qint32 sortBy,
                const std::vector<model::TimeZoneRecord>& zones) {
    switch (sortBy) {
    case SortBy::ConnectionType: {
        const QList<ConnectionChoice>& choices = connectionChoices();
        // The row starts past the list, so cloud clocks (for which the loop does not run) and
        // unknown letters sort after every listed type. If two rows match, the later one wins.
        qint64 row = choices.size();
        for (qint64 n = 0; n < choices.size() && !reachedThroughCloud(clock); ++n) {
            if (clock.ConnectionType.compare(choices[n].letter, Qt::CaseInsensitive) == 0)
                row = n;
        }
        return {row, 0, {}};
    }
    case SortBy::SiteClock:
        return {wholeNumberOrLast(clock.SiteNumber), wholeNumberOrLast(clock.ClockNumber), {}};
    case SortBy::IpAddress: {
        const QString letter = clock.ConnectionType.toUpper();
        const bool byAddress =
            !reachedThroughCloud(clock) && (letter == u"N"_s || letter == u"G"_s);
        const std::optional<qint64> number = byAddress ? ipv4Number(clock.IPAddress) : std::nullopt;
        // The first key is 0 for clocks with a valid address and 1 for the rest. Clocks without an
        // address all tie on 0 and fall back to their list text.
        return {number ? 0 : 1, number.value_or(0), {}};
    }
    case SortBy::TimeZone: {
        const auto index = size_t(clock.TimeZoneIndex);
        // The signed index is tested, so a negative TimeZoneIndex sorts last, the same as an index
        // past `zones`.
        if (clock.TimeZoneIndex < 0 || index >= zones.size())
            return {Last, 0, {}};
        return {zones[index].UtcOffsetMinutes, 0, zones[index].ZoneName.toCaseFolded()};
    }
    default:
        // Name, and any sortBy not listed above, sort by the case-folded clock name.
        return {0, 0, clock.ClockName.toCaseFolded()};
    }
}

} // namespace

std::vector<qint32> clockListOrder(const std::vector<model::ClockRecord>& clocks, qint32 sortBy,
                                   qint32 displayOrder,
                                   const std::vector<model::TimeZoneRecord>& zones) {
    struct Row {
        qint32 position;
        SortKey key;
        QString text;
    };
    std::vector<Row> rows;
    for (size_t position = 0; position < clocks.size(); ++position) {
        const model::ClockRecord& clock = clocks[position];
        // Clocks not kept are left out, but the positions returned still index the full `clocks`
        // vector.
        if (clock.Kept)
            rows.push_back({qint32(position), sortKey(clock, sortBy, zones),
                            clockListText(clock, displayOrder).toCaseFolded()});
    }
    // Position as the last key makes every pair of rows differ, so the unstable std::sort still
    // gives one fixed order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.key.first, a.key.second, a.key.text, a.text, a.position) <
               std::tie(b.key.first, b.key.second, b.key.text, b.text, b.position);
    });
    std::vector<qint32> order;
    order.reserve(rows.size());
    for (const Row& row : rows)
        order.push_back(row.position);
    return order;
}

} // namespace kl::clocks
