#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kl::legacy::link {

// The two characters of every request that run on from one command to the next, whichever
// clock it goes to: the sequence digit, 1 to 9 and round again (the first request after the
// start carries 1), and the echo character, which the latest good reply of the clock asked
// gave. The link holds one: its exchange numbers each request, its reply reception takes the
// echo character of each good reply.
class FrameSequence {
public:
    // The digit of the next request, which from now on is the request under way.
    qint16 advance();
    // The character the next request echoes back; wire bytes, so never text.
    QByteArrayView echo() const { return QByteArrayView(&m_echo, 1); }
    // Keeps `echo` when it is a single printable character; anything else leaves the last good
    // one in place.
    void takeEcho(QByteArrayView echo);

private:
    qint16 m_digit = 0;
    char m_echo = '0';
};

} // namespace kl::legacy::link
