#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kl::platform {

// A private file (mode 0600) replaced by text written a piece at a time, for a file too large
// to build whole in memory: the pieces go to a temporary file beside it (named as the
// temporaries removeInterruptedReplacements clears), which commit() flushes and renames over
// the file, so a crash leaves the old file or the new one. Destroyed without a commit, the
// temporary file is removed and the file stays as it was.
class StreamedReplacement {
public:
    explicit StreamedReplacement(QString path);
    ~StreamedReplacement();
    StreamedReplacement(const StreamedReplacement&) = delete;
    StreamedReplacement& operator=(const StreamedReplacement&) = delete;

    // Adds `bytes` to the new text; they reach the temporary file in pieces of a megabyte.
    // False, with the reason, once a write failed (the replacement then commits nothing).
    bool write(QByteArrayView bytes, QString& failure);
    // Writes what is left, flushes it and renames it over the file; false, with the reason,
    // when the file stays as it was.
    bool commit(QString& failure);

private:
    bool open(QString& failure);
    bool writeBuffered(QString& failure);
    void discard();
    QString fail(const char* step);

    QString m_path;
    QByteArray m_temporary;
    int m_fd = -1;
    QByteArray m_buffer;
    QString m_failure;
};

} // namespace kl::platform
