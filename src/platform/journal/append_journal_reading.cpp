#include "platform/journal/append_journal_reading.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QList>

#include "platform/journal/append_transaction.h"
#include "platform/own_file.h"

namespace kl::platform::journal {

namespace {

QString decodedPath(const QByteArray& field) {
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

bool readNumber(const QByteArray& field, qint64& value) {
    bool read = false;
    value = field.toLongLong(&read);
    return read;
}

bool readUnsigned(const QByteArray& field, quint64& value) {
    bool read = false;
    value = field.toULongLong(&read);
    return read;
}

// The journal's records one by one: its lines, and after the line of an append the bytes it
// names.
class JournalReader {
public:
    explicit JournalReader(const QByteArray& journal) : m_journal(journal) {}

    // The next line, without its line end; false at the end of the whole lines.
    bool nextLine(QByteArray& line) {
        m_lineAt = m_at;
        const qsizetype end = m_journal.indexOf('\n', m_at);
        if (end < 0)
            return false;
        line = m_journal.sliced(m_at, end - m_at);
        m_at = end + 1;
        return true;
    }
    // The `count` bytes after the line just read, which a line end closes; false when they
    // are not there so.
    bool nextBytes(qint64 count, QByteArray& bytes) {
        if (count < 0 || count >= m_journal.size() - m_at || m_journal.at(m_at + count) != '\n')
            return false;
        bytes = m_journal.sliced(m_at, count);
        m_at += count + 1;
        return true;
    }
    // True when the bytes of the record whose line was read last, `count` of them, run on past
    // the journal's end: the last record, cut off by a crash while it was written. Bytes cut
    // anywhere may read like journal lines, a commit's too, so what they hold tells nothing.
    bool cutOffLast(qint64 count) const { return count >= m_journal.size() - m_at; }
    // Where the line read last begins, and where the reading is.
    qsizetype lineAt() const { return m_lineAt; }
    qsizetype at() const { return m_at; }
    // What follows the whole lines and records read.
    QByteArrayView rest() const { return QByteArrayView(m_journal).sliced(m_at); }

private:
    const QByteArray& m_journal;
    qsizetype m_at = 0;
    qsizetype m_lineAt = 0;
};

// The file of a note or an append's line ("<kind> <size or offset> <device> <inode> <path>
// ..."), which `count` more bytes must fit after.
Noted notedOf(const QByteArray& line, const QList<QByteArray>& fields, qint64 count = 0) {
    Noted noted;
    noted.path = decodedPath(fields[4]);
    noted.created = fields[0] == "1";
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    if (!readNumber(fields[1], size) || !readUnsigned(fields[2], device) ||
        !readUnsigned(fields[3], inode) || size < 0 ||
        size > std::numeric_limits<off_t>::max() - count)
        noted.impossible = QStringLiteral("the journal names in the record \"%1\", at a place no "
                                          "file can have: the journal is damaged")
                               .arg(QString::fromLatin1(line.left(200)));
    noted.size = off_t(size);
    noted.identity.device = dev_t(device);
    noted.identity.inode = ino_t(inode);
    return noted;
}

// Takes a note's owner and birth into `noted`.
void readIdentity(const QByteArray& line, const QByteArray& owner, const QByteArray& born,
                  Noted& noted) {
    quint64 ownerId = 0;
    qint64 bornNs = -1;
    if (!readUnsigned(owner, ownerId) || (born != "-" && (!readNumber(born, bornNs) || bornNs < 0)))
        noted.impossible = QStringLiteral("the journal notes in the damaged record \"%1\"")
                               .arg(QString::fromLatin1(line.left(200)));
    noted.identity.owner = uid_t(ownerId);
    noted.identity.bornNs = bornNs;
}

// The key under which an append finds the note of its file: "<device> <inode> <path>", as
// both write them.
QByteArray fileKey(const QList<QByteArray>& fields) {
    return fields[2] + ' ' + fields[3] + ' ' + fields[4];
}

// The start of a record's line, as a notice shows it.
QString shown(QByteArrayView line) {
    return QString::fromLatin1(line.first(std::min<qsizetype>(line.size(), 200)));
}

QString damageText(const JournalReader& reader, QByteArrayView line) {
    return QStringLiteral("a record it cannot read at byte %1 (\"%2\"): the journal is damaged")
        .arg(reader.lineAt())
        .arg(shown(line));
}

QString failedCheckText(qsizetype at, QByteArrayView line) {
    return QStringLiteral("a record whose check does not hold at byte %1 (\"%2\"): the journal is "
                          "damaged")
        .arg(at)
        .arg(shown(line));
}

// Where the check of a record's line begins (at its " #"); -1 when the line carries none. No
// field holds the mark, so the first one begins the check.
qsizetype checkAt(QByteArrayView line) {
    const qsizetype mark = line.indexOf(CheckMark);
    return mark > 0 && line[mark - 1] == ' ' ? mark - 1 : -1;
}

// The fields of a record's line `line` (without its line end) that carries its check, when the
// check holds.
bool checkedFields(QByteArrayView line, QByteArray& fields) {
    const qsizetype at = checkAt(line);
    if (at < 0 || line.size() - at != 2 + 8)
        return false;
    const QByteArrayView written = line.first(at);
    if (line.sliced(at + 2) != recordCheck(written))
        return false;
    fields = written.toByteArray();
    return true;
}

// True when `tail`, after the journal's last line end, can be the start of a record's line
// that a crash cut off: its check, where it holds one, holds no more than the check's eight
// digits, and all of them match. A damaged line end leaves more, or a check that fails.
bool cutOffLine(QByteArrayView tail) {
    if (!tail.contains(CheckMark))
        return true;
    const qsizetype at = checkAt(tail);
    if (at < 0)
        return false;
    const QByteArrayView digits = tail.sliced(at + 2);
    if (digits.size() == 8)
        return digits == recordCheck(tail.first(at));
    return digits.size() < 8 && std::all_of(digits.begin(), digits.end(), [](char digit) {
               return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
           });
}

// True when `fields`, a note's or an append's line, name a file by the number an earlier line
// gave another path; `paths` keeps the path of each number met. A journal without checks reads a
// damaged path as well as a whole one, but notes a file and its appends under one path.
bool namesAnotherPath(const QList<QByteArray>& fields, QHash<QByteArray, QByteArray>& paths) {
    const QByteArray& kind = fields[0];
    if (fields.size() < 5 || (kind != "0" && kind != "1" && kind != "B" && kind != "A") ||
        fields[3] == "0")
        return false;
    const QByteArray number = fields[2] + ' ' + fields[3];
    const auto known = paths.constFind(number);
    if (known == paths.cend()) {
        paths.insert(number, fields[4]);
        return false;
    }
    return *known != fields[4];
}

// The whole appends with their checks holding that `journal` holds from byte `from` on, each
// found by the line that begins it.
std::vector<Appended> checkedAppendsFrom(const QByteArray& journal, qsizetype from) {
    std::vector<Appended> found;
    for (qsizetype at = journal.indexOf("\nB ", from - 1); at >= 0;
         at = journal.indexOf("\nB ", at + 1)) {
        const qsizetype start = at + 1;
        const qsizetype end = journal.indexOf('\n', start);
        QByteArray line;
        qint64 count = 0;
        if (end < 0 || !checkedFields(QByteArrayView(journal).sliced(start, end - start), line))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 7 || !readNumber(fields[5], count) || count < 0 ||
            count >= journal.size() - end - 1 || journal.at(end + 1 + count) != '\n')
            continue;
        QByteArray bytes = journal.sliced(end + 1, count);
        if (recordCheck(bytes) != fields[6])
            continue;
        found.push_back({notedOf(line, fields, count), std::move(bytes), start, end + 2 + count});
        at = end + count;
    }
    return found;
}

} // namespace

// A line that is none of the journal's ends the reading: what follows it could be bytes of an
// append, not lines. So does a line whose check does not hold, or one without a check in a
// journal whose records carry one: the journal's first line tells whether they do, as one
// journal holds the records of one version. A line of the journal's whose numbers are none is
// read as a damaged record.
ReadJournal readJournal(const QByteArray& journal) {
    ReadJournal read;
    std::vector<JournalPart>& parts = read.parts;
    parts.emplace_back();
    // The last note of each file, which tells whose it is, when it was created and what it is.
    QHash<QByteArray, Noted> notes;
    QHash<QByteArray, QByteArray> paths;
    JournalReader reader(journal);
    std::optional<bool> checked;
    QByteArray written;
    QByteArray line;
    // The last record's bytes run on past the journal's end.
    bool cutInItsBytes = false;
    while (reader.nextLine(written)) {
        if (!checked)
            checked = written.contains(CheckMark);
        if (!*checked) {
            if (written.contains(CheckMark)) {
                read.damage = damageText(reader, written);
                break;
            }
            line = written;
        } else if (!checkedFields(written, line)) {
            read.damage = failedCheckText(reader.lineAt(), written);
            break;
        }
        JournalPart& part = parts.back();
        const QList<QByteArray> fields = line.split(' ');
        if (!*checked && namesAnotherPath(fields, paths)) {
            read.damage = QStringLiteral("a record at byte %1 (\"%2\") that names a file by the "
                                         "number an earlier one gave another path: the journal "
                                         "is damaged")
                              .arg(reader.lineAt())
                              .arg(shown(written));
            break;
        }
        const auto appended = [&](qint64 count, QByteArray bytes) {
            Noted file = notedOf(line, fields, count);
            if (const auto noted = notes.constFind(fileKey(fields)); noted != notes.cend()) {
                file.identity = noted->identity;
                file.role = noted->role;
            }
            part.appends.push_back(
                {std::move(file), std::move(bytes), reader.lineAt(), reader.at()});
        };
        qint64 count = 0;
        if (line == "C") {
            part.committed = true;
            parts.emplace_back();
        } else if (line == "V 2" && reader.lineAt() == 0) {
            read.marksUndos = true;
        } else if (line == "U") {
            part.undo = true;
        } else if ((fields.size() == 5 || fields.size() == 7 || fields.size() == 8) &&
                   (fields[0] == "0" || fields[0] == "1")) {
            Noted noted = notedOf(line, fields);
            if (fields.size() >= 7)
                readIdentity(line, fields[5], fields[6], noted);
            // An undo notes the files it cuts without their role: the file is what it was.
            if (fields.size() == 8)
                noted.role = roleNamed(fields[7]);
            else if (const auto earlier = notes.constFind(fileKey(fields)); earlier != notes.cend())
                noted.role = earlier->role;
            // A file noted before it was created is noted again once opened, with what it
            // is: that second note holds.
            std::erase_if(part.files, [&](const Noted& earlier) {
                return earlier.identity.inode == 0 && earlier.path == noted.path;
            });
            if (noted.impossible.isEmpty())
                notes.insert(fileKey(fields), noted);
            part.files.push_back(noted);
        } else if (fields.size() == 4 && fields[0] == "S") {
            Noted settler;
            settler.path = decodedPath(fields[3]);
            settler.identity.device = dev_t(fields[1].toULongLong());
            settler.identity.inode = ino_t(fields[2].toULongLong());
            part.settlers.push_back(settler);
        } else if (fields.size() == (*checked ? 7 : 6) && fields[0] == "B") {
            // A line whose check holds says truly how many bytes follow it: bytes running on
            // past the journal's end were cut off there.
            part.appending = true;
            QByteArray bytes;
            const bool counted = readNumber(fields[5], count) && count >= 0;
            if (counted && reader.nextBytes(count, bytes)) {
                if (*checked && recordCheck(bytes) != fields[6]) {
                    read.damage = failedCheckText(reader.lineAt(), written);
                    break;
                }
                appended(count, std::move(bytes));
                continue;
            }
            cutInItsBytes = counted && reader.cutOffLast(count);
            if (!cutInItsBytes)
                read.damage = damageText(reader, written);
            break;
        } else if (fields.size() == 6 && fields[0] == "A") {
            // Earlier versions wrote the bytes on the line itself, in base64.
            part.appending = true;
            QByteArray bytes = QByteArray::fromBase64(fields[5]);
            const qsizetype size = bytes.size();
            appended(size, std::move(bytes));
        } else {
            read.damage = damageText(reader, written);
            break;
        }
    }
    read.checksRecords = checked.value_or(false);
    // Where the damage was met: the line read last, or what follows the last whole line.
    qsizetype damageAt = reader.lineAt() + 1;
    // A line cut off at the journal's end holds no more of its check than was written.
    if (read.damage.isEmpty() && !cutInItsBytes && checked.value_or(true) &&
        !cutOffLine(reader.rest())) {
        read.damage = failedCheckText(reader.at(), reader.rest());
        damageAt = reader.at();
    }
    if (!read.damage.isEmpty() && read.checksRecords)
        read.afterDamage = checkedAppendsFrom(journal, damageAt);
    // The part the damage is in was not read whole: what it holds is not known.
    if (!read.damage.isEmpty()) {
        read.damagedPart = std::move(parts.back());
        parts.pop_back();
    }
    return read;
}

OwnJournal readOwnJournal(const QString& path) {
    OwnJournal journal;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat state {};
    if (fd < 0) {
        if (errno == ELOOP && ::lstat(encoded.constData(), &state) == 0)
            journal.untrusted = notOwnFileReason(path, state);
        else if (errno != ENOENT)
            journal.unreadable = systemFailure(QStringLiteral("open the save journal"), path);
        return journal;
    }
    if (::fstat(fd, &state) != 0) {
        journal.unreadable = systemFailure(QStringLiteral("read the save journal"), path);
    } else {
        journal.untrusted = notOwnFileReason(path, state);
        if (journal.untrusted.isEmpty() && (state.st_mode & 07777) != 0600)
            journal.untrusted = QStringLiteral("Refused %1: its mode is %2, not the 0600 this "
                                               "program writes")
                                    .arg(path)
                                    .arg(uint(state.st_mode & 07777), 4, 8, QLatin1Char('0'));
    }
    QFile file;
    if (journal.untrusted.isEmpty() && journal.unreadable.isEmpty() &&
        file.open(fd, QIODevice::ReadOnly, QFile::DontCloseHandle)) {
        journal.bytes = file.readAll();
        // What a failed read left out would look like a journal cut short.
        if (file.error() == QFileDevice::NoError)
            journal.read = true;
        else
            journal.unreadable =
                QStringLiteral("Cannot read the save journal %1: %2").arg(path, file.errorString());
    }
    file.close();
    ::close(fd);
    return journal;
}

} // namespace kl::platform::journal
