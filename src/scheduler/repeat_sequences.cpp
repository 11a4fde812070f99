/*
 * Answers each of the three repeat sequences by reporting that nothing was run, once per
 * procedure; later calls of that procedure say nothing.
 */
#include "scheduler/repeat_sequences.h"

#include "base/error_reporter.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

void NotBuiltSequences::subRunContinuousSequence() {
    reportOnce(u"subRunContinuousSequence"_s);
}

void NotBuiltSequences::subRunPeriodicSequence() {
    reportOnce(u"subRunPeriodicSequence"_s);
}

void NotBuiltSequences::subRunDailySequence() {
    reportOnce(u"subRunDailySequence"_s);
}

void NotBuiltSequences::reportOnce(const QString& procedure) {
    // The set of procedures already reported keeps each report to one per procedure for this
    // object's life.
    if (m_reported.contains(procedure))
        return;
    m_reported.insert(procedure);
    m_reporter.subReportError(false, u"frmComms"_s, procedure + u"()"_s, QString(), 0,
                              u"the repeat sequences are not built yet: nothing was run"_s);
}

} // namespace kl::scheduler
