#pragma once

#include <QSet>
#include <QString>

namespace kl::app {
class ErrorReporter;
}

namespace kl::scheduler {

// The three repeat sequences the repeat tick runs; each walks its command list over the
// clocks and returns when the run has ended.
class RepeatSequences {
public:
    virtual ~RepeatSequences() = default;

    virtual void subRunContinuousSequence() = 0;
    virtual void subRunPeriodicSequence() = 0;
    virtual void subRunDailySequence() = 0;
};

// Stands in until the sequences are built: each run does nothing and says so once in the
// error log, so a due schedule is never mistaken for one that ran.
class NotBuiltSequences final : public RepeatSequences {
public:
    explicit NotBuiltSequences(app::ErrorReporter& reporter) : m_reporter(reporter) {}

    void subRunContinuousSequence() override;
    void subRunPeriodicSequence() override;
    void subRunDailySequence() override;

private:
    void reportOnce(const QString& procedure);

    app::ErrorReporter& m_reporter;
    QSet<QString> m_reported;
};

} // namespace kl::scheduler
