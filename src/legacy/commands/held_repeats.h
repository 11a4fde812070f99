#pragma once

#include <QList>
#include <QString>
#include <QTemporaryFile>

namespace kl::legacy::commands {

// A line of a download that repeats a line the download sent before, with its place among the
// equal lines (2 for the first repeat).
struct RepeatedLine {
    quint32 place = 0;
    QString line;
};

// The repeated lines of one clocking download, held in a temporary file of their own until the
// clock's EOT shows the download whole. A clock that never ends its transfer and goes round
// its clockings again sends nothing but repeats after its first round: held here, they are
// never saved, while an honest clock's equal clockings are all saved once its EOT came. On
// disk, so that memory stays bounded by a batch whatever the clock repeats.
class HeldRepeats {
public:
    // False with the reason when the line could not be written. Nothing is held after the
    // first take.
    bool hold(const RepeatedLine& repeated, QString& failure);
    // Up to `most` held lines, appended to `taken` in the order they were held. False with the
    // reason when the file could not be read back.
    bool take(qsizetype most, QList<RepeatedLine>& taken, QString& failure);
    bool isEmpty() const { return m_taken == m_held; }

private:
    bool open(QString& failure);
    QString fileFailure(const QString& doing, int error) const;

    QTemporaryFile m_file;
    qint64 m_held = 0;
    qint64 m_taken = 0;
    bool m_reading = false;
};

} // namespace kl::legacy::commands
