#include "legacy/commands/held_repeats.h"

#include <utility>

namespace kl::legacy::commands {

using namespace Qt::StringLiterals;

// Each line is its place, a blank and the line's text: the place holds no blank, and a line of
// a download holds no line feed.
bool HeldRepeats::hold(const RepeatedLine& repeated, QString& failure) {
    if (!m_file.isOpen() && !open(failure))
        return false;
    const QByteArray text =
        QByteArray::number(repeated.place) + ' ' + repeated.line.toUtf8() + '\n';
    if (m_file.write(text) != text.size()) {
        failure = fileFailure(u"write"_s);
        return false;
    }
    ++m_held;
    return true;
}

bool HeldRepeats::take(qsizetype most, QList<RepeatedLine>& taken, QString& failure) {
    if (isEmpty())
        return true;
    if (!std::exchange(m_reading, true) && (!m_file.flush() || !m_file.seek(0))) {
        failure = fileFailure(u"read back"_s);
        return false;
    }
    for (qsizetype count = 0; count < most && !isEmpty(); ++count) {
        QByteArray text = m_file.readLine();
        const qsizetype blank = text.indexOf(' ');
        bool number = false;
        const quint32 place = blank > 0 ? text.left(blank).toUInt(&number) : 0;
        if (!number || !text.endsWith('\n')) {
            failure = fileFailure(u"read back"_s);
            return false;
        }
        text.chop(1);
        taken.append(
            {place, QString::fromUtf8(text.constData() + blank + 1, text.size() - blank - 1)});
        ++m_taken;
    }
    return true;
}

bool HeldRepeats::open(QString& failure) {
    if (m_file.open())
        return true;
    failure = fileFailure(u"open"_s);
    return false;
}

QString HeldRepeats::fileFailure(const QString& doing) const {
    return u"Could not "_s + doing + u" the file that holds the repeated clocking lines ("_s +
           m_file.errorString() + u")"_s;
}

} // namespace kl::legacy::commands
