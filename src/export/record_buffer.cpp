#include "export/record_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl::exporting {

void RecordBuffer::appendAnyNumber(qint64 value, int width) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    const int length = std::max(count, width);
    reserve(m_size + length);
    char* out = m_data + m_size;
    for (int pad = count; pad < width; ++pad)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    m_size += length;
}

void RecordBuffer::appendLong(QByteArrayView bytes) {
    if (m_size + bytes.size() > m_capacity)
        reserve(m_size + bytes.size());
    std::memcpy(m_data + m_size, bytes.data(), size_t(bytes.size()));
    m_size += bytes.size();
}

QByteArray RecordBuffer::take() {
    m_storage.truncate(m_size);
    QByteArray bytes = std::exchange(m_storage, QByteArray());
    m_size = m_capacity = 0;
    allocate(m_expectedSize);
    return bytes;
}

void RecordBuffer::reserve(qsizetype needed) {
    if (needed > m_capacity)
        allocate(std::max(needed + 256, m_storage.size() * 2));
}

void RecordBuffer::allocate(qsizetype size) {
    m_storage.resize(size);
    m_data = m_storage.data();
    m_capacity = size;
}

} // namespace kl::exporting
