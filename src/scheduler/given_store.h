#pragma once

#include <QHash>
#include <QString>

namespace kl::scheduler {

// The store's file in the program folder.
inline const QString GivenStoreFile = QStringLiteral("UploadsGiven.txt");

// What each receiver (a clock, the cloud account) was last given of each file the schedule sends
// only when it changed: the stamp of each source as it was sent. It is kept in a file of the
// program folder, one "receiver TAB name TAB stamp" line each, so that a start knows what every
// clock already holds and sends an unchanged file to none of them. With no file (a first start,
// or the program before it kept one) nothing is known to be given.
class GivenStore {
public:
    explicit GivenStore(QString path);

    // The stamp of `name` as `receiver` was last given it; empty when it was given none.
    QString given(const QString& receiver, const QString& name);
    // True when some receiver has been given `name`.
    bool anyGiven(const QString& name);
    // Keeps `stamps` (name to stamp) as given to `receiver`, and writes the file when that
    // changed what it holds. False, with the reason, when the file could not be written: what
    // was kept then lasts until the program ends.
    bool keep(const QString& receiver, const QHash<QString, QString>& stamps, QString& failure);
    // Why the file could not be read, once: what it held counts as not given. Empty when it
    // was read, is missing, or its failure has been taken already.
    QString takeReadFailure();

private:
    void load();

    QString m_path;
    bool m_loaded = false;
    QString m_readFailure;
    QHash<QString, QHash<QString, QString>> m_given;
};

} // namespace kl::scheduler
