#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "platform/base64_text.h"

using kl::platform::appendBase64;

namespace {

// Text a journal written by an earlier build holds, read back with Qt's decoder: the encoder
// must give the very same text, padding and all, for every length's remainder.
TEST(Base64Text, MatchesQtForEveryLengthAndByte) {
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += char(value);
    QRandomGenerator random(20261214);
    for (qsizetype length = 0; length <= 64; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        for (const QByteArray& input : {bytes, everyByte.left(length), everyByte.right(length)}) {
            QByteArray text = "head ";
            appendBase64(text, input);
            EXPECT_EQ(text, "head " + input.toBase64()) << "length " << length;
            EXPECT_EQ(QByteArray::fromBase64(text.sliced(5)), input) << "length " << length;
        }
    }
}

TEST(Base64Text, KnownVectors) {
    const std::pair<QByteArray, QByteArray> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [input, expected] : vectors) {
        QByteArray text;
        appendBase64(text, input);
        EXPECT_EQ(text, expected) << input.toHex().constData();
    }
}

} // namespace
