#pragma once

#include <utility>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kl::legacy::link {

// What a transfer from the clock has brought so far: the blocks of a clocking download (its
// whole lines, which the exchange hands over a batch at a time, and the text after the last line
// end, which the next block continues), or the replies and characters of the template archive.
// The exchange starts one afresh for every command and hands it to the handlers of the replies
// that move it on.
class IncomingTransfer {
public:
    IncomingTransfer() = default;
    // A transfer that must end by `deadline` (its command's session's).
    explicit IncomingTransfer(QDateTime deadline) : m_deadline(std::move(deadline)) {}

    bool pastDeadline() const;

    // A block came: its text follows what came before. Returns the blocks received.
    qint32 takeBlock(QLatin1StringView text);
    // A reply of the template archive came, and `characters` template characters with it.
    void countReply() { ++m_blocks; }
    void addCharacters(qsizetype characters) { m_characters += characters; }
    qint32 blocks() const { return m_blocks; }
    qint64 characters() const { return m_characters; }

    // The text received that no whole line has taken yet, as the clock sent it.
    QLatin1StringView text() const { return QLatin1StringView(m_text); }
    // `line` is a whole line of the download.
    void takeLine(QString line) {
        m_lines.append(std::move(line));
        ++m_lineCount;
    }
    // The text's first `count` characters are taken into lines.
    void dropText(qsizetype count) { m_text.remove(0, count); }
    // The text after the last line end, taken out: the clock's last block ended it.
    QString takeText();
    // Whole lines received so far, handed over or not.
    qint64 lineCount() const { return m_lineCount; }
    // The whole lines of the latest replies, blank ones left out, which the exchange takes into
    // the batch in hand after each request.
    QStringList takeLines();

    // The download's clockings are saved and its end transaction has gone: the replies answer
    // the end transaction, and nothing of them is a clocking.
    void endTransactionGoes() { m_endTransactionSent = true; }
    bool endTransactionSent() const { return m_endTransactionSent; }

    // The transfer is over, complete or not: nothing of it is kept.
    void clear();

private:
    QDateTime m_deadline;
    // Kept as the clock's bytes: a line is converted to text once it is whole.
    QByteArray m_text;
    QStringList m_lines;
    qint64 m_lineCount = 0;
    qint32 m_blocks = 0;
    qint64 m_characters = 0;
    bool m_endTransactionSent = false;
};

} // namespace kl::legacy::link
