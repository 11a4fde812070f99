/*
 * Serialises each parsed request as one JSON line with nlohmann's ordered_json, so keys come out
 * in insertion order, into a QFile opened on a path or on stdout; open() must run before write().
 */
#include "frame_log.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace kl::sims::legacy_clock {

namespace {

std::string utf8(const QByteArray& latin1) {
    // Each byte becomes the code point of the same value, so bytes above 0x7F turn into two-byte
    // UTF-8 and the JSON stays valid.
    return QString::fromLatin1(latin1).toStdString();
}

} // namespace

bool FrameLog::open(const QString& path, bool buffered, QString& error) {
    m_buffered = buffered;
    bool opened = false;
    if (path.isEmpty()) {
        opened = m_file.open(stdout, QIODevice::WriteOnly);
    } else {
        m_file.setFileName(path);
        // Append keeps lines that earlier runs wrote to the same file.
        opened = m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    if (!opened)
        error = "cannot open the frame log " + path + ": " + m_file.errorString();
    return opened;
}

void FrameLog::write(const QString& transport, const RequestFrame& request) {
    nlohmann::ordered_json line;
    line["transport"] = transport.toStdString();
    line["site"] = utf8(request.site);
    line["clock"] = utf8(request.clock);
    line["address"] = utf8(request.address);
    line["sequence"] = utf8(request.sequence);
    line["echo"] = utf8(request.echo);
    line["code"] = utf8(request.code);
    line["data"] = utf8(request.data);
    line["crc"] = utf8(request.crc);
    line["layoutValid"] = request.layoutValid;
    line["crcValid"] = request.crcValid;
    line["frame"] = utf8(request.frame);
    m_file.write(QByteArray::fromStdString(line.dump() + '\n'));
    // In buffered mode, data reaches the file when QFile's buffer fills or when the file is
    // closed.
    if (!m_buffered)
        m_file.flush();
}

} // namespace kl::sims::legacy_clock
