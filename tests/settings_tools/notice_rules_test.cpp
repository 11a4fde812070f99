/*
 * Checks email notice validation with a table of single edits to a valid form. Validation reports
 * the first failing check as a message plus the control to focus. It copies the periods, mode and
 * enable flag into the record whatever fails. A separate test shows that recipients are copied up
 * to and including the first one that fails.
 */
#include <gtest/gtest.h>

#include "model/settings_record.h"
#include "settings_tools/notice_rules.h"

namespace kl::settings_tools {
namespace {

// This form passes every check: one enabled recipient, a sender, a local server on port 25 and
// numeric periods. Each case changes one part of it.
NoticeForm validForm() {
    NoticeForm form;
    form.enabled = true;
    form.method = 1;
    form.to = {"ops@site.example", "", "", "", ""};
    form.toEnabled = {true, false, false, false, false};
    form.from = "clock@site.example";
    form.server = "127.0.0.1";
    form.port = "25";
    form.reNotify = "2";
    form.reArm = "1";
    form.watchdog = "8";
    return form;
}

struct NoticeCase {
    const char* name;
    std::function<void(NoticeForm&)> edit;
    QString message;
    QString focus;
};

void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class NoticeRules : public ::testing::TestWithParam<NoticeCase> {};

// Each case starts from the valid form, applies its one edit and validates into a fresh record.
// The first failing check supplies the message and the focus control.
TEST_P(NoticeRules, CheckInOrder) {
    const NoticeCase& c = GetParam();
    NoticeForm form = validForm();
    c.edit(form);
    model::SettingsRecord s;
    const std::optional<NoticeFailure> failure = validateNoticeSettings(form, s);
    EXPECT_EQ(failure ? failure->message : QString(), c.message);
    EXPECT_EQ(failure ? failure->focusControl : QString(), c.focus);
    // The periods, the mode and the enable flag are copied whatever failed.
    EXPECT_EQ(s.EmailReNotifySetting, "2");
    EXPECT_EQ(s.EmailWatchDogDelay, "8");
    EXPECT_EQ(s.EmailNotificationMethod, "1");
}

// An at sign amid spaces passes the recipient check, but a pasted line end fails, and disabled
// recipients are not checked. The sender may be empty, a bare address, or a name (quoted or not)
// before an address in angle brackets. That name may hold letters beyond ASCII, but the address
// may not. A sender of 250 + 5 = 255 characters exceeds the 254 limit, and a trailing SIZE=1 or a
// line end is refused. A decimal port such as 25.5 counts as numeric.
INSTANTIATE_TEST_SUITE_P(
    Table, NoticeRules,
    ::testing::Values(
        NoticeCase{"Valid", [](NoticeForm&) {}, "", ""},
        NoticeCase{"AtAlonePasses", [](NoticeForm& f) { f.to[0] = " @ "; }, "", ""},
        NoticeCase{"EmptyAddress", [](NoticeForm& f) { f.to[0] = "  "; }, "Email address required!",
                   "txtEmailToAddress0"},
        NoticeCase{"NoAt", [](NoticeForm& f) { f.to[0] = "ops"; },
                   "Email to address has a formating problem!", "txtEmailToAddress0"},
        NoticeCase{"PastedLineEnd",
                   [](NoticeForm& f) { f.to[0] = "ops@site.example\r\nRCPT TO:<x@y>"; },
                   "Email to address has a formating problem!", "txtEmailToAddress0"},
        NoticeCase{"DisabledRecipientMayHoldAnything",
                   [](NoticeForm& f) { f.to[3] = "no address"; }, "", ""},
        NoticeCase{"SenderWithoutAt", [](NoticeForm& f) { f.from = "clock"; },
                   "From email address has a formating problem!", "txtEmailFromAdress"},
        NoticeCase{"EmptySenderPasses", [](NoticeForm& f) { f.from = ""; }, "", ""},
        NoticeCase{"SenderWithItsName",
                   [](NoticeForm& f) { f.from = "Zeiterfassung Süd <kl@view.test>"; }, "", ""},
        NoticeCase{"SenderWithItsNameInQuotes",
                   [](NoticeForm& f) { f.from = "\"Lager, Tor 2\" <kl@view.test>"; }, "", ""},
        NoticeCase{"SenderNameWithoutAnAddress",
                   [](NoticeForm& f) { f.from = "Zeiterfassung <kl>"; },
                   "From email address has a formating problem!", "txtEmailFromAdress"},
        NoticeCase{"SenderNameWithoutBrackets",
                   [](NoticeForm& f) { f.from = "Zeiterfassung kl@view.test"; },
                   "From email address has a formating problem!", "txtEmailFromAdress"},
        NoticeCase{"SenderNameWithALineEnd",
                   [](NoticeForm& f) { f.from = "Ops\r\nBcc: x@y <kl@view.test>"; },
                   "From email address has a formating problem!", "txtEmailFromAdress"},
        NoticeCase{"SenderAddressBeyondAscii",
                   [](NoticeForm& f) { f.from = "Zeiterfassung Süd <kl@süd.test>"; },
                   "From email address has a letter beyond ASCII, which plain SMTP cannot carry to "
                   "the mail server: write the address in ASCII letters (the name before it may "
                   "hold any)!",
                   "txtEmailFromAdress"},
        NoticeCase{"SenderAddressLongerThanAServerTakes",
                   [](NoticeForm& f) { f.from = QString(250, 'k') + "@site"; },
                   "From email address is longer than the 254 characters a mail server takes!",
                   "txtEmailFromAdress"},
        NoticeCase{"SenderWithParameters", [](NoticeForm& f) { f.from = "kl@site SIZE=1"; },
                   "From email address has a formating problem!", "txtEmailFromAdress"},
        NoticeCase{"NoServer", [](NoticeForm& f) { f.server = " "; }, "Server Name required!",
                   "txtEmailServerName"},
        NoticeCase{"ServerWithLineEnd", [](NoticeForm& f) { f.server = "mail\nQUIT"; },
                   "Server Name has a formating problem!", "txtEmailServerName"},
        NoticeCase{"NoPort", [](NoticeForm& f) { f.port = ""; }, "Server Port required!",
                   "txtEmailServerPort"},
        NoticeCase{"PastedLetter", [](NoticeForm& f) { f.port = "25a"; },
                   "Server Port must be numberic!", "txtEmailServerPort"},
        NoticeCase{"DecimalPort", [](NoticeForm& f) { f.port = "25.5"; }, "", ""},
        NoticeCase{"NoRecipientEnabled", [](NoticeForm& f) { f.toEnabled[0] = false; },
                   "Must have at least one email recipient enabled!", "chbEmailNotificationEnable"},
        NoticeCase{"DisabledNeedsNothing",
                   [](NoticeForm& f) {
                       // With notices off nothing else is checked, so an empty recipient, an empty
                       // server and a letter as port all pass.
                       f.enabled = false;
                       f.to[0] = "";
                       f.server = "";
                       f.port = "x";
                   },
                   "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Recipients are copied in order up to the first failing one. a@x, b@x and the failing bad all
// land in the record. Index 3 stays empty and index 4 stays disabled, while the enable flag is
// still copied. ASSERT_TRUE here asserts that a failure came back.
TEST(NoticeRules, AFailingRecipientStopsTheCopyAfterIt) {
    NoticeForm form = validForm();
    form.toEnabled = {true, true, true, true, true};
    form.to = {"a@x", "b@x", "bad", "d@x", "e@x"};
    model::SettingsRecord s;
    ASSERT_TRUE(validateNoticeSettings(form, s));
    EXPECT_EQ(s.EmailTo[1], "b@x");
    EXPECT_EQ(s.EmailTo[2], "bad");
    EXPECT_EQ(s.EmailTo[3], "");
    EXPECT_FALSE(s.EmailToEnabled[4]);
    EXPECT_TRUE(s.EmailNotificationEnabled);
}

} // namespace
} // namespace kl::settings_tools
