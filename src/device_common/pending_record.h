#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace kl::model {
struct ClockRecord;
}

namespace kl::device_common {

// The identities of the clockings a device handed over and the program saved, kept per clock
// in the program folder ("PendingClockings_<site>-<clock>.txt", one identity a line). A
// device whose clear or acknowledgement was lost, or that confirmed a clear and kept its
// records, serves them again: the next download finds them here, skips them and clears them
// once more, so no clocking is written twice.
class PendingRecord {
public:
    explicit PendingRecord(const model::ClockRecord& clock);

    // The file of the clock's record.
    const QString& path() const { return m_path; }
    // The identities the file holds now; an unreadable file holds none (reported in `failure`,
    // false), a missing one is empty.
    bool load(QSet<QString>& identities, QString& failure) const;
    // Appends to `lines` the line that adds `identity` to the file: the identity escaped.
    static void appendLine(QByteArray& lines, const QString& identity);
    // Puts exactly `identities` in the file, atomically; false with `failure` set.
    bool replace(const QSet<QString>& identities, QString& failure) const;

private:
    QString m_path;
};

} // namespace kl::device_common
