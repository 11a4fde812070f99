/*
 * Stores anchor rules for resizable windows in a control's tag text. subTagPutVar and subTagGetVar
 * write and read "{key}=value~" entries. recordElasticRule stores an anchor code and four
 * distances measured at the current window size, and applyElasticRule later rebuilds the control's
 * geometry from them for a new size. Numbers are written and read in the C locale, so the stored
 * text does not depend on the user's decimal separator.
 */
#include "app/elastic_tags.h"

#include <algorithm>
#include <optional>

#include <QLocale>

namespace kl::app {

namespace {

const QString AnchorKey = QStringLiteral("!FRA");
const QString WidthDistanceKey = QStringLiteral("!FRWD");
const QString HeightDistanceKey = QStringLiteral("!FRHD");
const QString RightDistanceKey = QStringLiteral("!FRDFR");
const QString BottomDistanceKey = QStringLiteral("!FRDAB");

// The vertical rules leave room for the window's caption and border.
constexpr float VerticalAllowance = 900;

// The braces and "=" bound the key: a search for "!FR" looks for "{!FR}=" and cannot match inside
// "{!FRWD}=".
QString markerOf(const QString& key) {
    return QLatin1Char('{') + key + QStringLiteral("}=");
}

// Nine significant digits in 'g' form are enough to read any float back unchanged.
QString numberText(float value) {
    return QLocale::c().toString(value, 'g', 9);
}

// The number stored under `key`; nothing when the key is absent or its text is no number.
std::optional<float> storedNumber(const QString& tag, const QString& key) {
    bool found = false;
    QString text;
    subTagGetVar(tag, key, found, text);
    bool numeric = false;
    // The text is parsed even when the key is absent; it is empty then, and the check below
    // discards the result.
    const float value = QLocale::c().toFloat(text.trimmed(), &numeric);
    if (!found || !numeric)
        return std::nullopt;
    return value;
}

} // namespace

void subTagPutVar(const QString& key, const QString& value, QString& tag) {
    const QString marker = markerOf(key);
    // Only the first entry with this key is removed. If no "~" follows it, everything from the
    // marker to the end of the tag goes.
    const qsizetype at = tag.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        const qsizetype end = tag.indexOf(QLatin1Char('~'), at + marker.size());
        // Trace: tag "a{K}=1~b" with K set to 2 becomes "ab" and then "ab{K}=2~".
        tag = tag.left(at) + (end >= 0 ? tag.mid(end + 1) : QString());
    }
    tag += marker + value + QLatin1Char('~');
}

void subTagGetVar(const QString& tag, const QString& key, bool& found, QString& value) {
    found = false;
    value.clear();
    const QString marker = markerOf(key);
    const qsizetype at = tag.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return;
    found = true;
    const qsizetype start = at + marker.size();
    const qsizetype end = tag.indexOf(QLatin1Char('~'), start);
    // Without a closing "~", the value runs to the end of the tag.
    value = end >= 0 ? tag.mid(start, end - start) : tag.mid(start);
}

void recordElasticRule(QString& tag, const QString& anchorCode, float windowWidth,
                       float windowHeight, const ElasticGeometry& control) {
    subTagPutVar(AnchorKey, anchorCode, tag);
    // Example: a window 12000 wide with a control of Width 3000 at Left 9000 stores a width
    // distance of 9000 and a right distance of 3000.
    subTagPutVar(WidthDistanceKey, numberText(windowWidth - control.Width), tag);
    subTagPutVar(HeightDistanceKey, numberText(windowHeight - control.Height), tag);
    subTagPutVar(RightDistanceKey, numberText(windowWidth - control.Left), tag);
    subTagPutVar(BottomDistanceKey, numberText(windowHeight - control.Top), tag);
}

bool applyElasticRule(const QString& tag, float windowWidth, float windowHeight,
                      ElasticGeometry& control) {
    bool found = false;
    QString code;
    subTagGetVar(tag, AnchorKey, found, code);
    if (!found)
        return false;
    code = code.toUpper();
    // A letter whose distance is missing (only after a failed recording) keeps its value.
    if (code.contains(QLatin1Char('W')))
        if (const auto distance = storedNumber(tag, WidthDistanceKey))
            control.Width = std::max(0.0f, windowWidth - *distance);
    if (code.contains(QLatin1Char('T')))
        if (const auto distance = storedNumber(tag, HeightDistanceKey))
            control.Height = std::max(0.0f, windowHeight - *distance - VerticalAllowance);
    if (code.contains(QLatin1Char('R')))
        if (const auto distance = storedNumber(tag, RightDistanceKey))
            control.Left = windowWidth - *distance;
    if (code.contains(QLatin1Char('D')))
        if (const auto distance = storedNumber(tag, BottomDistanceKey))
            control.Top = windowHeight - *distance - VerticalAllowance;
    // True whenever an anchor code exists, even when it holds no known letter or every distance
    // was unreadable.
    return true;
}

} // namespace kl::app
