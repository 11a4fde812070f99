#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "model/data_records.h"

namespace kl::clocks {

// How the region list names its rows: by region name or by Site.Clock.
enum class RegionSort { ByName = 0, BySiteClock = 1 };

// "North (7.3)" by name, "7.3 (North)" by Site.Clock.
QString regionRowText(const model::RegionRecord& region, RegionSort sort);

// The entry box a failed check puts the focus into.
enum class RegionField { Name, Site, Clock };

// The outcome of checking a new region: an empty message means it may be added, under
// `siteClock`.
struct NewRegionCheck {
    QString message;
    RegionField focus = RegionField::Name;
    QString siteClock;
};

// Checks a new region against the working list, deleted entries included, so that a name or
// Site.Clock deleted in this session stays taken until the list is loaded again. Site and
// clock are read as numbers, rounded half to even and written back in decimal ("007" and
// "3" give "7.3"). Names are compared without regard to case and without trimming. A comma
// in the name is refused because Regions.txt separates its two fields with one, and a
// number outside -32768 to 32767 is refused with a message.
NewRegionCheck checkNewRegion(const std::vector<model::RegionRecord>& working, const QString& name,
                              const QString& site, const QString& clock);

// True for the keys the site and clock boxes take: digits, Backspace, Enter and ".".
bool isSiteClockKey(QChar key);

// Regions.txt as it is stored: the header "Region,SiteClock", then "<name>,<site.clock>" for
// every kept region in list order, lines ended by CR LF, in Latin-1.
QByteArray regionsFileText(const std::vector<model::RegionRecord>& working);

// Replaces Regions.txt in the program folder with the kept regions of `working`, through a
// temporary file, so a failure leaves the old file whole. False with the reason in `failure`.
bool blnExportRegions(const std::vector<model::RegionRecord>& working, QString& failure);

} // namespace kl::clocks
