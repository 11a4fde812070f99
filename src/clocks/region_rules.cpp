/*
 * Checks new regions and writes the region list. A new region's name is tested for presence and
 * commas, and its site and clock numbers are normalised into a Site.Clock key. Both the key and
 * the name are then tested for duplicates against the whole working list. regionsFileText and
 * blnExportRegions store only the kept entries, so a region deleted this session still blocks its
 * name and key until the list is reloaded, but it is not written out.
 */
#include "clocks/region_rules.h"

#include <optional>

#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"

namespace kl::clocks {

namespace {

// The three messages one box can give, in the order normalisedNumber tests for them.
struct NumberText {
    const char* missing;
    const char* unreadable;
    const char* outOfRange;
};

constexpr NumberText SiteTexts{"Site setting required!", "Site setting formating problem!",
                               "Site setting out of range!"};
constexpr NumberText ClockTexts{"Clock setting required!", "Clock setting formating problem!",
                                "Clock setting out of range!"};

// Reads `text` as a whole number from -32768 to 32767 (rounded half to even) and gives it back
// in decimal; an empty result with `message` set when it cannot.
QString normalisedNumber(const QString& text, const NumberText& texts, QString& message) {
    if (text.isEmpty()) {
        message = QString::fromLatin1(texts.missing);
        return {};
    }
    if (!base::blnIsNumericText(text)) {
        message = QString::fromLatin1(texts.unreadable);
        return {};
    }
    // Text that reads as a number but does not fit 16 bits after rounding gives no value, for
    // example "40000".
    const std::optional<qint16> number = base::wholeNumber16(text);
    if (!number) {
        message = QString::fromLatin1(texts.outOfRange);
        return {};
    }
    // Written back in decimal, so "007" becomes "7".
    return QString::number(*number);
}

NewRegionCheck refused(const QString& message, RegionField focus) {
    return NewRegionCheck{message, focus, {}};
}

} // namespace

QString regionRowText(const model::RegionRecord& region, RegionSort sort) {
    if (sort == RegionSort::BySiteClock)
        return region.SiteClock + QStringLiteral(" (") + region.RegionName + QLatin1Char(')');
    return region.RegionName + QStringLiteral(" (") + region.SiteClock + QLatin1Char(')');
}

NewRegionCheck checkNewRegion(const std::vector<model::RegionRecord>& working, const QString& name,
                              const QString& site, const QString& clock) {
    if (name.isEmpty())
        return refused(QStringLiteral("Region needs to be entered!"), RegionField::Name);
    if (name.contains(QLatin1Char(',')))
        return refused(QStringLiteral("Region Name must not contain a comma!"), RegionField::Name);
    QString message;
    // `message` is set only on a failure. After a site that passes it is still empty, so the test
    // after the clock sees only the clock's own failure.
    const QString siteText = normalisedNumber(site, SiteTexts, message);
    if (!message.isEmpty())
        return refused(message, RegionField::Site);
    const QString clockText = normalisedNumber(clock, ClockTexts, message);
    if (!message.isEmpty())
        return refused(message, RegionField::Clock);
    // For example, site "007" and clock "3" give the key "7.3".
    const QString siteClock = siteText + QLatin1Char('.') + clockText;
    // The key is tested before the name, so a region that repeats both reports the Site.Clock and
    // puts the focus in the clock box.
    for (const model::RegionRecord& region : working)
        if (region.SiteClock.compare(siteClock, Qt::CaseInsensitive) == 0)
            return refused(QStringLiteral("Clock Site.Clock already in use!"), RegionField::Clock);
    for (const model::RegionRecord& region : working)
        if (region.RegionName.compare(name, Qt::CaseInsensitive) == 0)
            return refused(QStringLiteral("Region Name already in use!"), RegionField::Name);
    // The focus is not used when the message is empty.
    return NewRegionCheck{{}, RegionField::Name, siteClock};
}

bool isSiteClockKey(QChar key) {
    const char16_t u = key.unicode();
    // \b is Backspace and \r is Enter, so editing and confirming keys still reach the box.
    return (u >= u'0' && u <= u'9') || u == u'\b' || u == u'\r' || u == u'.';
}

QByteArray regionsFileText(const std::vector<model::RegionRecord>& working) {
    QStringList lines{QStringLiteral("Region,SiteClock")};
    for (const model::RegionRecord& region : working)
        if (region.Kept)
            lines << region.RegionName + QLatin1Char(',') + region.SiteClock;
    return platform::latin1CrlfLines(lines);
}

bool blnExportRegions(const std::vector<model::RegionRecord>& working, QString& failure) {
    return platform::replaceFileAtomically(settings::programFilePath(QStringLiteral("Regions.txt")),
                                           regionsFileText(working), settings::DataFileMode,
                                           failure);
}

} // namespace kl::clocks
