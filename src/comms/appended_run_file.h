#pragma once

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
    // Appends `text` as one Latin-1 line ending in CR LF to the file at `path`. False with
    // `failure` set when the line did not reach the file, also when another program holds the
    // file locked.
    bool appendLine(const QString& path, const QString& text, QString& failure);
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
};

} // namespace kl::comms
