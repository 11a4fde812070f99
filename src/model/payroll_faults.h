#pragma once

#include <map>

#include <QString>
#include <QStringList>

#include "model/clock_record.h"

namespace kl::model {

// The alarm list's line of a command that failed on `clock`:
// "Clock=1.4(Yard) Command=Download Clockings -<reason>".
QString alarmLine(const ClockRecord& clock, const QString& command, const QString& reason);

// What keeps each clock's clockings from the payroll, as the clock's last download found it,
// and whether the alarm list has said it yet. A site left alone hears of a fault once, again
// only when its reason changes, and once more only after a download of the clock has saved and
// cleared in between: the same fault met every cycle must not mail every cycle.
class PayrollFaults {
public:
    // `reason` stops the payroll of `clock`, met by the command named `command`; listed again
    // only when it differs from the fault noted before.
    void note(const ClockRecord& clock, const QString& command, const QString& reason);
    // A download of `clock` saved and cleared: whatever stopped its payroll is over.
    void clear(const ClockRecord& clock);
    // The same for a fault of no clock's: `reason` stops what `source` names (the database
    // worker's load), listed as "<source> -<reason>".
    void note(const QString& source, const QString& reason);
    void clear(const QString& source);
    // The faults the alarm list has not said yet, each as its alarm line
    // ("Clock=1.4(Yard) Command=Download Clockings -<reason>"), which now count as said.
    QStringList takeUnlisted();

private:
    void noteLine(const QString& key, const QString& line);

    struct Fault {
        QString line;
        bool listed = false;
    };
    // By the clock's site and clock number, which name it on the wire and in every log, or by
    // the name of a source that is no clock (which holds no ".").
    std::map<QString, Fault> m_faults;
};

} // namespace kl::model
