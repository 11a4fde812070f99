#include <gtest/gtest.h>

#include "export/record_buffer.h"

using kl::exporting::RecordBuffer;

namespace {

// Several megabytes of records, well past the size the buffer expected and past the room it
// maps at a time, come out whole, in order; after take() the buffer starts afresh.
TEST(RecordBufferTest, RecordsPastTheExpectedSizeComeOutWholeAndInOrder) {
    RecordBuffer buffer(1000);
    QByteArray expected;
    const QByteArray note(40, 'n');
    for (int record = 0; record < 100'000; ++record) {
        buffer += QByteArrayView("1001,");
        buffer.appendNumber(record % 10'000, 4);
        buffer += ',';
        buffer += note;
        buffer += QByteArrayView("\r\n");
        expected += "1001," + QByteArray::number(record % 10'000).rightJustified(4, '0') + ',' +
                    note + "\r\n";
    }
    EXPECT_EQ(buffer.size(), expected.size());
    EXPECT_EQ(buffer.take(), expected);

    buffer += QByteArrayView("next");
    EXPECT_EQ(buffer.take(), QByteArray("next"));
}

} // namespace
