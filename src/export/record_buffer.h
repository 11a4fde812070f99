#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kl::exporting {

// The bytes of one destination, built record by record before they go to the file in one
// append. Appends go straight into its memory: with a backlog of a hundred thousand clockings
// through eleven destinations, QByteArray's bookkeeping on every small piece would dominate.
class RecordBuffer {
public:
    explicit RecordBuffer(qsizetype expectedSize) : m_expectedSize(expectedSize) {
        allocate(expectedSize);
    }

    RecordBuffer& operator+=(QByteArrayView bytes) {
        const qsizetype length = bytes.size();
        // Fields are a few bytes long; a plain loop beats a call to memcpy for them.
        if (length > 16 || m_size + length > m_capacity) {
            appendLong(bytes);
            return *this;
        }
        char* out = m_data + m_size;
        for (qsizetype i = 0; i < length; ++i)
            out[i] = bytes.data()[i];
        m_size += length;
        return *this;
    }
    RecordBuffer& operator+=(char c) {
        if (m_size == m_capacity)
            reserve(m_size + 1);
        m_data[m_size++] = c;
        return *this;
    }
    // `value` (not negative) in decimal with at least `width` digits, zero-padded.
    void appendNumber(qint64 value, int width) {
        // Days, months, years and hours: up to four digits that fit their width.
        if (width == 1 && value < 10 && m_size + 1 <= m_capacity) {
            m_data[m_size++] = char('0' + value);
        } else if (width <= 2 && value < 100 && m_size + 2 <= m_capacity) {
            m_data[m_size++] = char('0' + value / 10);
            m_data[m_size++] = char('0' + value % 10);
        } else if (width == 4 && value < 10000 && m_size + 4 <= m_capacity) {
            m_data[m_size++] = char('0' + value / 1000);
            m_data[m_size++] = char('0' + value / 100 % 10);
            m_data[m_size++] = char('0' + value / 10 % 10);
            m_data[m_size++] = char('0' + value % 10);
        } else {
            appendAnyNumber(value, width);
        }
    }

    qsizetype size() const { return m_size; }
    QByteArrayView bytes() const { return {m_data, m_size}; }
    // Drops everything after the first `size` bytes.
    void truncate(qsizetype size) { m_size = std::min(m_size, size); }
    void clear() { m_size = 0; }
    // Hands the bytes over without a copy and starts an empty buffer of the expected size.
    QByteArray take();

private:
    void appendLong(QByteArrayView bytes);
    void appendAnyNumber(qint64 value, int width);
    // Makes room for `needed` bytes in all.
    void reserve(qsizetype needed);
    // Storage for `size` bytes in all, the bytes written kept.
    void allocate(qsizetype size);

    qsizetype m_expectedSize = 0;
    QByteArray m_storage;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    // The room the appends may fill before they come back to reserve().
    qsizetype m_capacity = 0;
};

} // namespace kl::exporting
