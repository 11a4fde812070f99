/*
 * Tests the audit display of link frames. auditFrameText masks ConfigKey and BioKey values and
 * replaces template data with its length. auditReceivedText shows control characters as <hh> and
 * cuts received text at MaxAuditCharacters. Frames come from buildLegacyClockFrame or are written
 * out by hand, so the kept parts can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include "legacy/link/frame_audit.h"
#include "legacy/link/legacy_clock_frame.h"

using kl::legacy::link::auditFrameText;
using kl::legacy::link::auditReceivedText;
using kl::legacy::link::buildLegacyClockFrame;
using kl::legacy::link::MaxAuditCharacters;

namespace {

TEST(FrameAudit, MenuKeysOfTheSecurityPayloadAreMasked) {
    // Each key's value is replaced by four stars up to its carriage return, and the ETX that ends
    // the payload stays visible.
    const QByteArray frame = buildLegacyClockFrame("0001", "0001", 3, "A", "WCS",
                                                   "[SECURITY]\rConfigKey=4711\rBioKey=0815\r");
    const QString shown = auditFrameText(frame, "WCS");
    EXPECT_TRUE(shown.contains("[SECURITY]\rConfigKey=****\rBioKey=****\r\x03"));
    EXPECT_FALSE(shown.contains("4711"));
    EXPECT_FALSE(shown.contains("0815"));
    // Everything else is shown as sent.
    EXPECT_TRUE(shown.startsWith("\x01"
                                 "0001000100019999"
                                 "3AWCS\x02"));
}

TEST(FrameAudit, KeysInAReplyAreMaskedUpToTheirFieldEnd) {
    // Key names match without regard to case ("configkey"). A value is masked up to the next "~"
    // or the ETX, and the trailing digits are shown as received.
    EXPECT_EQ(auditFrameText("ACK~configkey=12~BioKey=34\x03"
                             "ABCD",
                             "RCS"),
              "ACK~configkey=****~BioKey=****\x03"
              "ABCD");
}

TEST(FrameAudit, TemplateDataIsShownAsItsLength) {
    // The header "30:1-2," plus 696 characters makes the 703 characters reported. The first 23
    // bytes of the frame and its last six stay as sent.
    const QByteArray templateData = "30:1-2," + QByteArray(696, 'F');
    const QByteArray frame = buildLegacyClockFrame("0001", "0001", 4, "B", "UFD", templateData);
    const QString shown = auditFrameText(frame, "UFD");
    EXPECT_EQ(shown, QString::fromLatin1(frame.first(23)) + "[template data, 703 characters]" +
                         QString::fromLatin1(frame.sliced(frame.size() - 6)));

    // A fetched template in the reply, and a piece of it without its header.
    EXPECT_EQ(auditFrameText("0001999900010001B4\x02" + QByteArray(696, 'E') +
                                 "\x03"
                                 "1A2B",
                             "dft"),
              "0001999900010001B4\x02[template data, 696 characters]\x03"
              "1A2B");
    EXPECT_EQ(auditFrameText(QByteArray(300, 'E'), "DAT"), "[template data, 300 characters]");
}

TEST(FrameAudit, ReceivedTextShowsControlCharactersAndIsCutAtItsLimit) {
    const QString full(MaxAuditCharacters, 'a');
    // Each control character is shown as <hh> in lower-case hex but counts as one received
    // character toward the limit. "..." is added only when received text remains past
    // MaxAuditCharacters. For example, limit-1 'a' then \x03 fills the limit exactly and gets no
    // "...", while a following "b" adds it.
    const struct {
        QByteArray received;
        QString shown;
    } cases[] = {
        {"\x02"
         "ACK\x03"
         "12\x7f",
         "<02>ACK<03>12<7f>"},
        {"", ""},
        {QByteArray(MaxAuditCharacters, 'a'), full},
        {QByteArray(MaxAuditCharacters, 'a') + "\x03", full + "..."},
        {QByteArray(MaxAuditCharacters - 1, 'a') + "\x03"
                                                   "b",
         full.first(MaxAuditCharacters - 1) + "<03>..."},
        {QByteArray(MaxAuditCharacters - 1, 'a') + "\x03",
         full.first(MaxAuditCharacters - 1) + "<03>"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(auditReceivedText(item.received, "STA"), item.shown)
            << item.received.left(8).toStdString();
}

} // namespace
