#pragma once

#include <QString>

namespace kl::settings {

// One loaded line of an upload file (Employee.txt, JobCosting.txt and the others).
struct FileDetailsRecord {
    QString Key;     // characters 1 to 9: a clock address or "****.****", as read
    QString Payload; // characters 11 to the end
};

// One job, as the job lists of the clocks and the cloud hold it.
struct JobRecord {
    QString JobId;
    QString Status; // a synchronisation's mark
    qint16 ActivityLevel = 0;
    bool TriggerNext = false;
    QString Name;
    QString JobNumber;
};

// One line of Regions.txt: the clock that a region's employees go to.
struct RegionRecord {
    bool Valid = false; // true for every loaded entry
    bool Kept = false;  // the region window's mark on its working copy
    QString SiteClock;  // column 2: a clock address "SSSS.CCCC"
    QString RegionName; // column 1
};

} // namespace kl::settings
