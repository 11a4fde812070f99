#include "clocks/clock_list_choices.h"

#include "app/list_search.h"
#include "base/value_helpers.h"
#include "model/device_family.h"

namespace kl::clocks {

using namespace Qt::StringLiterals;

const QList<Choice>& sortChoices() {
    static const QList<Choice> choices = {{u"Name"_s, 0},
                                          {u"Connection Type"_s, 1},
                                          {u"Site.Clock"_s, 2},
                                          {u"IP Address"_s, 3},
                                          {u"Time Zone"_s, 4}};
    return choices;
}

const QList<Choice>& displayChoices() {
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
    const qint32 value = base::lngStrToLong(stored, valid);
    if (!valid)
        return 0;
    QList<qint32> numbers;
    for (const Choice& choice : choices)
        numbers.append(choice.itemData);
    return qMax(app::findEntryByItemData(numbers, value), 0);
}

namespace {

QString orNotSet(const QString& value) {
    return value.isEmpty() ? u"[Not Set]"_s : value;
}

// The network part: the value the connection letter uses; other letters give nothing.
QString networkPart(const model::ClockRecord& clock) {
    if (model::deviceFamilyFacts(clock.DeviceFamily).reachedThroughCloudService)
        return u"[NA]"_s;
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
    if (!clock.Enabled)
        text += u"[Disabled]"_s;
    return text;
}

} // namespace kl::clocks
