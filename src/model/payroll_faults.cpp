/*
 * Keeps one alarm line per clock key or source name. note stores a line and marks it unlisted only
 * when its text changed. clear drops the entry, so the next note lists it again. takeUnlisted
 * collects the pending lines in key order and marks them listed.
 */
#include "model/payroll_faults.h"

namespace kl::model {

namespace {

using namespace Qt::StringLiterals;

QString keyOf(const ClockRecord& clock) {
    // Site "1" and clock "4" give the key "1.4".
    return clock.SiteNumber + u'.' + clock.ClockNumber;
}

} // namespace

QString alarmLine(const ClockRecord& clock, const QString& command, const QString& reason) {
    return u"Clock="_s + keyOf(clock) + u'(' + clock.ClockName + u") Command="_s + command +
           u" -"_s + reason;
}

void PayrollFaults::note(const ClockRecord& clock, const QString& command, const QString& reason) {
    noteLine(keyOf(clock), alarmLine(clock, command, reason));
}

void PayrollFaults::clear(const ClockRecord& clock) {
    m_faults.erase(keyOf(clock));
}

void PayrollFaults::note(const QString& source, const QString& reason) {
    noteLine(source, source + u" -"_s + reason);
}

void PayrollFaults::clear(const QString& source) {
    m_faults.erase(source);
}

void PayrollFaults::noteLine(const QString& key, const QString& line) {
    Fault& fault = m_faults[key];
    // Noting an identical line keeps its listed mark, so the alarm list never says it twice.
    if (fault.line == line)
        return;
    fault = {line, false};
}

QStringList PayrollFaults::takeUnlisted() {
    QStringList lines;
    for (auto& [key, fault] : m_faults) {
        if (fault.listed)
            continue;
        lines << fault.line;
        fault.listed = true;
    }
    return lines;
}

} // namespace kl::model
