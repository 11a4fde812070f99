#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

namespace kl::comms {

// One of a run's report files, written line by line. The run's first line replaces the file
// whole through the atomic writer (and so does the first line after the file was lost from
// view, after a move to another name, or after another program removed or replaced the file):
// the file then holds exactly this run's lines. Every later line is appended to the file kept
// open, whole and flushed. Neither is forced to the disk, since the file reports progress and
// holds no data. A line that did not go on whole is taken back off, so the file never ends in
// part of a line.
class AppendedRunFile {
public:
    AppendedRunFile() = default;
    ~AppendedRunFile();
    AppendedRunFile(const AppendedRunFile&) = delete;
    AppendedRunFile& operator=(const AppendedRunFile&) = delete;

    // Starts a new run: nothing written, no file open.
    void restart();
    // Appends `line`, one line in Latin-1 ending in CR LF, to the file at `path`. False with
    // `failure` set when the line did not reach the file, also when another program holds the
    // file locked.
    bool appendLine(const QString& path, const QByteArray& line, QString& failure);
    // Appends `line` as appendLine does, but to the file kept open at `path`, still in its
    // place, without looking again at its locks when they were looked at less than
    // LocksLookedAtLeastEvery ago: for a line that comes many times a second, such as a download's
    // one for each request, which then costs two system calls rather than five. A lock taken
    // meanwhile is seen by the first line after that.
    bool appendFrequentLine(const QString& path, const QByteArray& line, QString& failure);
    static constexpr std::chrono::milliseconds LocksLookedAtLeastEvery{1000};
    // Whether another program holds the file at `path` locked; asked of the open file when
    // it is the one at `path`.
    bool isHeldByAnotherProgram(const QString& path) const;
    // Closes the file; the next line replaces it whole again.
    void close();

private:
    bool replaceWith(const QString& path, const QByteArray& line, QString& failure);
    bool appendToOpenFile(const QByteArray& line, QString& failure);
    bool openFileInPlace() const;

    // Every line of the run, for the replacing write.
    QByteArray m_written;
    QString m_path;
    int m_fd = -1;
    // When the file's locks were last looked at.
    std::chrono::steady_clock::time_point m_locksLookedAt;
};

} // namespace kl::comms
