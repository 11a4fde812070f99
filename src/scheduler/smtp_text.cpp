/*
 * Checks and shapes the text sent on an SMTP wire, and cuts the server's bytes into replies. The
 * reader's feed splits input at line feeds and holds a partial line in m_buffer. Each complete
 * line goes to takeLine, which gathers "250-" lines until the line that ends the reply and then
 * queues one SmtpReply. An overrun empties everything and sets a flag that makes feed drop all
 * input until clear() is called.
 */
#include "scheduler/smtp_text.h"

#include <utility>

#include <QRegularExpression>

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

// Only bytes below a space and DEL count; any character above 0x7F passes.
bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// Letters, digits and inner hyphens, at least two labels.
bool isFullDomainName(const QString& name) {
    static const QRegularExpression domain(
        u"^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$"_s);
    // Each label must start and end with a letter or digit, and a dot is required, so "localhost"
    // fails and the address literal is used instead.
    return name.size() <= 253 && domain.match(name).hasMatch();
}

} // namespace

bool smtpAddressUsable(const QString& address) {
    return std::none_of(address.begin(), address.end(), isControl);
}

QString smtpSubjectLine(const QString& subject) {
    QString line = subject;
    line.remove(u'\r');
    line.remove(u'\n');
    return line;
}

QString smtpHeloName(const QString& hostName, const platform::net::IpAddress& local) {
    if (isFullDomainName(hostName))
        return hostName;
    const platform::net::IpAddress address = local.unmapped();
    return (address.isIPv4() ? u"["_s : u"[IPv6:"_s) + address.toString() + u']';
}

QString SmtpReply::shown() const {
    // Code 0 marks a line that had no code, so it is shown as its text alone.
    return code == 0 ? text : QString::number(code) + u' ' + text;
}

void SmtpReplyReader::feed(QByteArrayView bytes) {
    while (!bytes.isEmpty() && !m_overran) {
        const qsizetype end = bytes.indexOf('\n');
        // The piece keeps its '\n'; without one, the rest of the input is a partial line that
        // waits in m_buffer.
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end + 1);
        bytes = bytes.sliced(piece.size());
        // The complete lines of this reply, the partial line and the new piece are counted
        // together, so a server that never sends a line feed also overruns at 64 KiB.
        if (m_replyBytes + m_buffer.size() + piece.size() > MaxReplyBytes) {
            overrun();
            return;
        }
        m_buffer += piece;
        if (end >= 0) {
            // This is counted before takeLine, which sets it back to 0 when a reply ends.
            m_replyBytes += m_buffer.size();
            takeLine(std::exchange(m_buffer, QByteArray()));
        }
    }
}

// This is the only way to leave the overrun state.
void SmtpReplyReader::clear() {
    m_buffer.clear();
    m_replyBytes = 0;
    m_lines.clear();
    m_replies.clear();
    m_overran = false;
}

void SmtpReplyReader::overrun() {
    clear();
    m_overran = true;
}

// `line` with its line end.
void SmtpReplyReader::takeLine(QByteArray line) {
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    // Queued replies that have not been taken count as well, so slow takers also keep memory
    // bounded.
    if (m_replies.size() + m_lines.size() >= MaxReplyLines) {
        overrun();
        return;
    }
    // Latin-1 maps every byte to one character, so no byte is rejected or lost.
    const QString text = QString::fromLatin1(line);
    static const QRegularExpression coded(u"^([2-5][0-9][0-9])([ -]|$)"_s);
    const QRegularExpressionMatch match = coded.match(text);
    // A line without a code drops any lines held for an unfinished multi-line reply.
    if (!match.hasMatch()) {
        m_lines.clear();
        m_replyBytes = 0;
        m_replies.append({0, text});
        return;
    }
    // "250-" or "250 " is cut off; a bare "250" leaves an empty text.
    m_lines.append(text.mid(4));
    if (match.captured(2) == u"-"_s)
        return;
    // For example, "250-a" then "250 b" gives {250, "a b"}. The code comes from the last line.
    m_replies.append({match.captured(1).toInt(), m_lines.join(u' ')});
    m_lines.clear();
    m_replyBytes = 0;
}

} // namespace kl::scheduler
