#pragma once

#include <utility>

#include <QStringList>

#include "legacy/link/link_progress.h"

namespace kl::test {

// The legacy link's progress lines, kept for the test to read: each line shown, in order, a
// deferred one once it is shown.
class RecordingLinkProgress final : public legacy::link::LinkProgress {
public:
    void show(const QString& line) override {
        showDue();
        lines << line;
    }
    void defer(const QString& line) override {
        showDue();
        m_due = line;
    }
    void showDue() override {
        if (!m_due.isEmpty())
            lines << std::exchange(m_due, QString());
    }

    QStringList lines;

private:
    QString m_due;
};

} // namespace kl::test
