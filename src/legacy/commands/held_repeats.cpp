#include "legacy/commands/held_repeats.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <QDir>

#include "device_common/pending_line.h"

namespace kl::legacy::commands {

using namespace Qt::StringLiterals;

namespace {

// A line of a download may hold a line feed without its carriage return: each is written as
// "\n", and each backslash as "\\", as the pending record escapes its identities, so that the
// file's lines are the held lines.
QByteArray escapedLineFeeds(QByteArray text) {
    if (!text.contains('\n') && !text.contains('\\'))
        return text;
    return text.replace('\\', "\\\\").replace('\n', "\\n");
}

} // namespace

// Each line is its place, a blank and the line's text with its line feeds escaped: the place
// holds no blank.
bool HeldRepeats::hold(const RepeatedLine& repeated, QString& failure) {
    if (!m_file.isOpen() && !open(failure))
        return false;
    const QByteArray text =
        QByteArray::number(repeated.place) + ' ' + escapedLineFeeds(repeated.line.toUtf8()) + '\n';
    // The file's own error text does not always carry the system's reason; errno does.
    errno = 0;
    if (m_file.write(text) != text.size()) {
        failure = fileFailure(u"write"_s, errno);
        return false;
    }
    ++m_held;
    return true;
}

bool HeldRepeats::take(qsizetype most, QList<RepeatedLine>& taken, QString& failure) {
    if (isEmpty())
        return true;
    errno = 0;
    if (!std::exchange(m_reading, true) && (!m_file.flush() || !m_file.seek(0))) {
        failure = fileFailure(u"write"_s, errno);
        return false;
    }
    for (qsizetype count = 0; count < most && !isEmpty(); ++count) {
        QByteArray text = m_file.readLine();
        const qsizetype blank = text.indexOf(' ');
        bool number = false;
        const quint32 place = blank > 0 ? text.left(blank).toUInt(&number) : 0;
        if (!number || !text.endsWith('\n')) {
            failure = fileFailure(u"read back"_s, 0);
            return false;
        }
        text.chop(1);
        const QByteArrayView held = QByteArrayView(text).sliced(blank + 1);
        taken.append({place, held.contains('\\') ? QString::fromUtf8(device_common::unescaped(held))
                                                 : QString::fromUtf8(held)});
        ++m_taken;
    }
    return true;
}

bool HeldRepeats::open(QString& failure) {
    errno = 0;
    if (m_file.open())
        return true;
    failure = fileFailure(u"open"_s, errno);
    return false;
}

// Names the file (or, before it exists, the temporary folder it goes in) with the system's
// reason, and what that means for the clock.
QString HeldRepeats::fileFailure(const QString& doing, int error) const {
    const QString file = m_file.fileName().isEmpty()
                             ? u"a file in the temporary folder "_s + QDir::tempPath()
                             : m_file.fileName();
    const QString reason =
        error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : m_file.errorString();
    return u"Could not "_s + doing + u" "_s + file +
           u", which holds the repeated clocking lines: "_s + reason +
           u"; the download ended, and nothing was cleared from the clock"_s;
}

} // namespace kl::legacy::commands
