/*
 * Keeps, for each receiver, the stamp each named file had when it was last sent, saved in a text
 * file of tab-separated lines. The file is read on the first call of any public method, and after
 * that the table in memory is what the methods answer from. keep() merges stamps and rewrites the
 * whole file atomically only when something changed. A failed read leaves the table empty and is
 * held for a single takeReadFailure().
 */
#include "scheduler/given_store.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>
#include <QStringList>

#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace {

// Splits the receiver, the name and the stamp of each line.
constexpr QChar FieldSeparator = u'\t';

// The lines of `given`, sorted so that the file reads the same however the table was filled.
QByteArray fileText(const QHash<QString, QHash<QString, QString>>& given) {
    QStringList lines;
    for (auto receiver = given.cbegin(); receiver != given.cend(); ++receiver)
        for (auto stamp = receiver->cbegin(); stamp != receiver->cend(); ++stamp)
            lines << receiver.key() + FieldSeparator + stamp.key() + FieldSeparator + stamp.value();
    // QHash order can differ between runs, so sorting makes the bytes depend only on the contents.
    std::sort(lines.begin(), lines.end());
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + "\n";
    return text;
}

} // namespace

GivenStore::GivenStore(QString path) : m_path(std::move(path)) {}

QString GivenStore::given(const QString& receiver, const QString& name) {
    load();
    // A receiver or name that was never kept gives an empty string.
    return m_given.value(receiver).value(name);
}

bool GivenStore::anyGiven(const QString& name) {
    load();
    return std::any_of(
        m_given.cbegin(), m_given.cend(),
        [&](const QHash<QString, QString>& stamps) { return stamps.contains(name); });
}

bool GivenStore::keep(const QString& receiver, const QHash<QString, QString>& stamps,
                      QString& failure) {
    load();
    QHash<QString, QString>& kept = m_given[receiver];
    bool changed = false;
    for (auto stamp = stamps.cbegin(); stamp != stamps.cend(); ++stamp) {
        // Unchanged stamps are passed over, so a call with nothing new writes nothing.
        if (kept.value(stamp.key()) == stamp.value())
            continue;
        // The table changes before the write, so when the write fails the new stamp still holds
        // until the program ends.
        kept.insert(stamp.key(), stamp.value());
        changed = true;
    }
    if (!changed)
        return true;
    return platform::replaceFileAtomically(m_path, fileText(m_given), platform::PrivateFileMode,
                                           failure);
}

QString GivenStore::takeReadFailure() {
    load();
    // Hands back the failure and clears it, so a second call gives empty.
    return std::exchange(m_readFailure, QString());
}

void GivenStore::load() {
    if (m_loaded)
        return;
    // Set before reading, so a failed read is not tried again.
    m_loaded = true;
    QByteArray bytes;
    QString failure;
    if (!platform::readWholeFile(m_path, platform::FileTrust::OwnFile, bytes, failure)) {
        const QFileInfo info(m_path);
        // A missing file is a first start and gives no failure; an existing file, or a dangling
        // link, that cannot be read does.
        if (info.exists() || info.isSymLink())
            m_readFailure = failure;
        return;
    }
    // Blank lines are dropped, and a later line for the same receiver and name replaces an earlier
    // one.
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(FieldSeparator);
        // A line the program did not write is passed over: that receiver was given nothing of it.
        if (fields.size() == 3 && !fields[0].isEmpty() && !fields[1].isEmpty())
            m_given[fields[0]].insert(fields[1], fields[2]);
    }
}

} // namespace kl::scheduler
