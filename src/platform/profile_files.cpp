#include "platform/profile_files.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"

namespace kl::platform {

namespace {

constexpr mode_t NewProfileMode = 0600;

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

bool ProfileFiles::stampOf(const QString& path, FileStamp& stamp, QString& failure) {
    struct stat info {};
    stamp = FileStamp{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        failure = QStringLiteral("cannot read %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return true;
}

ProfileFiles::Entry* ProfileFiles::current(const QString& path, QString& failure) {
    auto found = m_files.find(path);
    if (found != m_files.end() && found->batchDepth > 0)
        return &*found;
    FileStamp stamp;
    if (!stampOf(path, stamp, failure))
        return nullptr;
    if (found != m_files.end() && found->stamp == stamp)
        return &*found;

    Entry entry;
    entry.stamp = stamp;
    if (stamp.exists) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return nullptr;
        }
        entry.text = ProfileText::parse(file.readAll());
        if (file.error() != QFileDevice::NoError) {
            failure = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return nullptr;
        }
    }
    return &*m_files.insert(path, std::move(entry));
}

bool ProfileFiles::readValue(const QString& path, const QString& section, const QString& key,
                             std::optional<QString>& value, QString& failure) {
    value.reset();
    const Entry* entry = current(absolute(path), failure);
    if (!entry)
        return false;
    value = entry->text.value(section, key);
    return true;
}

std::optional<qsizetype> ProfileFiles::keyLineNumber(const QString& path, const QString& section,
                                                     const QString& key) {
    QString ignored;
    const Entry* entry = current(absolute(path), ignored);
    return entry ? entry->text.keyLineNumber(section, key) : std::nullopt;
}

bool ProfileFiles::readSection(const QString& path, const QString& section, QStringList& lines,
                               QString& failure) {
    lines.clear();
    const Entry* entry = current(absolute(path), failure);
    if (!entry)
        return false;
    lines = entry->text.sectionLines(section).value_or(QStringList());
    return true;
}

bool ProfileFiles::store(const QString& path, Entry& entry, QString& failure) {
    if (!replaceFileAtomically(path, entry.text.serialize(), NewProfileMode, failure))
        return false;
    QString stampFailure;
    if (!stampOf(path, entry.stamp, stampFailure))
        entry.stamp = FileStamp{};
    return true;
}

bool ProfileFiles::writeValue(const QString& path, const QString& section, const QString& key,
                              const QString& value, QString& failure) {
    const QString file = absolute(path);
    Entry* entry = current(file, failure);
    if (!entry)
        return false;
    if (entry->batchDepth > 0) {
        if (!entry->text.setValue(section, key, value, failure)) {
            if (entry->batchFailure.isEmpty())
                entry->batchFailure = failure;
            return false;
        }
        entry->changed = true;
        return true;
    }
    Entry changed = *entry;
    if (!changed.text.setValue(section, key, value, failure))
        return false;
    if (!store(file, changed, failure))
        return false;
    *entry = std::move(changed);
    return true;
}

bool ProfileFiles::removeValue(const QString& path, const QString& section, const QString& key,
                               QString& failure) {
    const QString file = absolute(path);
    Entry* entry = current(file, failure);
    if (!entry)
        return false;
    if (entry->batchDepth > 0) {
        if (entry->text.removeKey(section, key))
            entry->changed = true;
        return true;
    }
    Entry changed = *entry;
    if (!changed.text.removeKey(section, key))
        return true;
    if (!store(file, changed, failure))
        return false;
    *entry = std::move(changed);
    return true;
}

void ProfileFiles::beginBatch(const QString& path) {
    const QString file = absolute(path);
    QString failure;
    Entry* entry = current(file, failure);
    if (!entry) {
        entry = &*m_files.insert(file, Entry{});
        entry->batchFailure = failure;
    }
    ++entry->batchDepth;
}

bool ProfileFiles::commitBatch(const QString& path, QString& failure) {
    const QString file = absolute(path);
    auto found = m_files.find(file);
    if (found == m_files.end() || found->batchDepth == 0) {
        failure = QStringLiteral("no batch is open on %1").arg(file);
        return false;
    }
    if (--found->batchDepth > 0)
        return true;
    bool stored = true;
    if (!found->batchFailure.isEmpty()) {
        failure = found->batchFailure;
        stored = false;
    } else if (found->changed) {
        stored = store(file, *found, failure);
    }
    if (stored)
        found->changed = false;
    else
        m_files.erase(found);
    return stored;
}

void ProfileFiles::discardBatch(const QString& path) {
    auto found = m_files.find(absolute(path));
    if (found == m_files.end() || found->batchDepth == 0)
        return;
    if (--found->batchDepth == 0)
        m_files.erase(found);
}

ProfileBatch::ProfileBatch(ProfileFiles& files, QString path)
    : m_files(files), m_path(std::move(path)) {
    m_files.beginBatch(m_path);
}

ProfileBatch::~ProfileBatch() {
    if (m_open)
        m_files.discardBatch(m_path);
}

bool ProfileBatch::commit(QString& failure) {
    m_open = false;
    return m_files.commitBatch(m_path, failure);
}

} // namespace kl::platform
