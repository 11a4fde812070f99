#pragma once

#include <QString>

namespace kl::model {

// One loaded line of an upload file (Employee.txt, JobCosting.txt and the others).
struct FileDetailsRecord {
    QString Key;     // characters 1 to 9: a clock address or "****.****", as read
    QString Payload; // characters 11 to the end
};

// One job or department, as the job lists of the clocks and the cloud, the job files and a
// cloud clocking's job entries hold it.
struct JobRecord {
    QString JobId;  // the cloud's identifier; empty for jobs from JobCosting.txt or a clock
    QString Status; // the cloud's job status, or a clock synchronisation's mark
    // Level 1 holds departments, 2 to 5 jobs; 1 for every job of JobCosting.txt sent to an
    // R7-series clock; 0 where nothing sets it.
    qint16 ActivityLevel = 0;
    bool TriggerNext = false;
    QString Name;
    QString JobNumber; // the job number or department code
};

// One line of Regions.txt: the clock that a region's employees go to.
struct RegionRecord {
    bool Valid = false; // true for every loaded entry
    bool Kept = false;  // the region window's mark on its working copy
    QString SiteClock;  // column 2: a clock address "SSSS.CCCC"
    QString RegionName; // column 1
};

} // namespace kl::model
