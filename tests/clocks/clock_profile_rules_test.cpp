/*
 * Checks the rules behind the clock window. validateTimeClock either turns ProfileEntries into a
 * ClockRecord or fills a ProfileProblem with a message and the control it belongs to. The table
 * test starts each case from legacyClock() and changes one entry. It then checks a stored field,
 * or checks the problem and that the record was left alone. Another test holds the window's
 * address and port check against the run's rule in device_common. The rest cover the port picked
 * on a model change, when the port box shows, how a record is read back into entries, and how the
 * saved clock table is rebuilt.
 */
#include <functional>

#include <gtest/gtest.h>

#include "clocks/clock_profile_rules.h"
#include "device_common/clock_address_check.h"

namespace {

using kl::clocks::ProfileEntries;
using kl::clocks::ProfileProblem;
using kl::model::ClockRecord;

// A legacy clock on Ethernet that passes every check.
ProfileEntries legacyClock() {
    // Every value here passes, so a case that changes one entry shows that entry alone decides the
    // result; the user name and password are left as constructed, which the R7 case relies on.
    ProfileEntries e;
    e.name = "Front";
    e.enabled = true;
    e.deviceFamily = kl::model::DeviceFamily::Legacy;
    e.timeZoneIndex = 2;
    e.connectionRow = 0;
    e.ipAddress = "127.0.0.1";
    e.remotePort = "3001";
    e.timeout = "3";
    e.site = "1";
    e.clock = "1";
    return e;
}

// One table row: change is applied to a fresh legacyClock(), mode is passed as validateTimeClock's
// second argument, and field is the control expected with a refusal.
struct CheckCase {
    const char* name;
    std::function<void(ProfileEntries&)> change;
    QString mode;
    QString problem; // empty: the entries pass
    QString field;
    // Only called when problem is empty; refusing rows leave it empty, and calling an empty
    // std::function would throw.
    std::function<void(const ClockRecord&)> expect;
};

TEST(ValidateTimeClock, ChecksAndStoresEachField) {
    // Builds an expect check from a pointer to a QString member, so
    // stored(&ClockRecord::SiteNumber, "7") compares record.SiteNumber with "7".
    const auto stored = [](QString ClockRecord::*field, QString value) {
        return [field, value](const ClockRecord& r) {
            EXPECT_EQ(r.*field, value);
        };
    };
    const CheckCase cases[] = {
        {"PortZero",
         [](auto& e) { e.remotePort = "0"; },
         "",
         "Remote Port# range (1 - 65535) required!",
         "txtRemoteIpPort",
         {}},
        {"Port70000",
         [](auto& e) { e.remotePort = "70000"; },
         "",
         "Remote Port# range (1 - 65535) required!",
         "txtRemoteIpPort",
         {}},
        {"PortEmpty",
         [](auto& e) { e.remotePort = ""; },
         "",
         "Remote Port# required!",
         "txtRemoteIpPort",
         {}},
        {"PortFraction",
         [](auto& e) { e.remotePort = "80.5"; },
         "",
         "Remote Port# formating problem!",
         "txtRemoteIpPort",
         {}},
        {"PortLeadingZeroKept", [](auto& e) { e.remotePort = "080"; }, "", "", "",
         stored(&ClockRecord::RemotePort, "080")},
        {"SiteLeadingZeros", [](auto& e) { e.site = "007"; }, "", "", "",
         stored(&ClockRecord::SiteNumber, "7")},
        {"SiteWithLetter",
         [](auto& e) { e.site = "12a"; },
         "",
         "Site setting formating problem!",
         "txtSite",
         {}},
        {"SiteEmpty", [](auto& e) { e.site = ""; }, "", "Site setting required!", "txtSite", {}},
        {"SiteAboveRange",
         [](auto& e) { e.site = "10000"; },
         "",
         "Site setting formating problem!",
         "txtSite",
         {}},
        {"ClockEmpty",
         [](auto& e) { e.clock = " "; },
         "",
         "Clock setting required!",
         "txtClock",
         {}},
        {"ClockLeadingZero", [](auto& e) { e.clock = "09"; }, "", "", "",
         stored(&ClockRecord::ClockNumber, "9")},
        {"TimeoutEmpty", [](auto& e) { e.timeout = ""; }, "", "", "",
         [](const ClockRecord& r) {
             // An empty timeout is not refused; the record takes 10 seconds, as it does for
             // letters and for 99999 below.
             EXPECT_EQ(r.TimeoutSeconds, 10);
         }},
        {"TimeoutLetters", [](auto& e) { e.timeout = "abc"; }, "", "", "",
         [](const ClockRecord& r) {
             EXPECT_EQ(r.TimeoutSeconds, 10);
         }},
        {"TimeoutHalfToEven", [](auto& e) { e.timeout = "2.5"; }, "", "", "",
         [](const ClockRecord& r) {
             // 2.5 is stored as 2, the even neighbour; rounding half up would give 3.
             EXPECT_EQ(r.TimeoutSeconds, 2);
         }},
        {"TimeoutTooLarge", [](auto& e) { e.timeout = "99999"; }, "", "", "",
         [](const ClockRecord& r) {
             EXPECT_EQ(r.TimeoutSeconds, 10);
         }},
        {"CommaLeavesName", [](auto& e) { e.name = "Front, Door"; }, "", "", "",
         stored(&ClockRecord::ClockName, "Front Door")},
        {"CredentialsKeepCommas",
         [](auto& e) {
             // Commas stay in the user name and password, while the clock name loses its comma
             // ("Front, Door" becomes "Front Door").
             e.userName = "a,b";
             e.password = "p,w";
         },
         "", "", "",
         [](const ClockRecord& r) {
             EXPECT_EQ(r.UserName, "a,b");
             EXPECT_EQ(r.Password, "p,w");
         }},
        {"FaceTerminalPort",
         [](auto& e) {
             // A face terminal's typed port is ignored, so even "bad" passes and 8090 is stored;
             // the password is set so no password rule refuses first.
             e.deviceFamily = kl::model::DeviceFamily::FaceTerminal;
             e.remotePort = "bad";
             e.password = "pw";
         },
         "", "", "", stored(&ClockRecord::RemotePort, "8090")},
        {"FaceTerminalWithoutPasswordAsStored",
         [](auto& e) { e.deviceFamily = kl::model::DeviceFamily::FaceTerminal; }, "", "", "",
         stored(&ClockRecord::Password, "")},
        {"FaceTerminalPasswordTypedEmpty",
         [](auto& e) {
             // With passwordTyped set, an empty password is refused; without it, as in the case
             // above, the empty password is stored as is.
             e.deviceFamily = kl::model::DeviceFamily::FaceTerminal;
             e.passwordTyped = true;
         },
         "",
         "Password needs to be set!",
         "txtPassword",
         {}},
        {"R7NeedsUserName",
         [](auto& e) {
             // For R7 a password alone is not enough: the user name legacyClock() leaves empty is
             // refused.
             e.deviceFamily = kl::model::DeviceFamily::R7;
             e.password = "pw";
         },
         "",
         "Username needs to be set!",
         "txtUsername",
         {}},
        {"PeopleSoftBlankName",
         [](auto& e) { e.name = "  "; },
         "PEOPLESOFT",
         "Clock name need to be set!",
         "txtName",
         {}},
        {"OtherModeEmptyName", [](auto& e) { e.name = ""; }, "-NOT USED-", "", "",
         stored(&ClockRecord::ClockName, "")},
        {"DialupStoredAsNetwork",
         [](auto& e) {
             // Row 2 with a phone number is still stored as type "N", and the next case shows it
             // still needs an IP address; row 3 behaves the same.
             e.connectionRow = 2;
             e.phoneNumber = "555";
         },
         "", "", "", stored(&ClockRecord::ConnectionType, "N")},
        {"DialupNeedsAddress",
         [](auto& e) {
             e.connectionRow = 2;
             e.ipAddress = "";
             e.phoneNumber = "555";
         },
         "",
         "IP address needs to be set!",
         "txtIPadd",
         {}},
        {"GprsStoredAsNetwork", [](auto& e) { e.connectionRow = 3; }, "", "", "",
         stored(&ClockRecord::ConnectionType, "N")},
        {"GprsNeedsAddress",
         [](auto& e) {
             e.connectionRow = 3;
             e.ipAddress = "";
         },
         "",
         "IP address needs to be set!",
         "txtIPadd",
         {}},
        {"EthernetNeedsAddress",
         [](auto& e) { e.ipAddress = ""; },
         "",
         "IP address needs to be set!",
         "txtIPadd",
         {}},
        {"AddressOutOfRange",
         [](auto& e) { e.ipAddress = "300.1.1.1"; },
         "",
         "IP address is not valid!",
         "txtIPadd",
         {}},
        {"AddressOfThreeParts",
         [](auto& e) { e.ipAddress = "10.1.1"; },
         "",
         "IP address is not valid!",
         "txtIPadd",
         {}},
        {"HostNameNeeded",
         [](auto& e) {
             // Row 4 takes a host name; a single space counts as empty, so the message is "needs
             // to be set" rather than "not valid".
             e.connectionRow = 4;
             e.hostName = " ";
         },
         "",
         "Hostname needs to be set!",
         "txtHostname",
         {}},
        {"HostNameInvalid",
         [](auto& e) {
             e.connectionRow = 4;
             e.hostName = "bad host";
         },
         "",
         "Hostname is not valid!",
         "txtHostname",
         {}},
        {"HostNameStored",
         [](auto& e) {
             e.connectionRow = 4;
             e.hostName = "gate-1.example.com";
         },
         "", "", "", stored(&ClockRecord::ConnectionType, "D")},
        {"SerialHasNoPort",
         [](auto& e) {
             // Row 1 needs no remote port, so an empty port passes and "S" is stored.
             e.connectionRow = 1;
             e.remotePort = "";
             e.commPort = "2";
         },
         "", "", "", stored(&ClockRecord::ConnectionType, "S")},
        {"CloudNeedsNoAddress",
         [](auto& e) {
             e.deviceFamily = kl::model::DeviceFamily::Cloud;
             e.ipAddress = "";
         },
         "", "", "",
         [](const ClockRecord& r) {
             EXPECT_EQ(r.DeviceFamily, kl::model::DeviceFamily::Cloud);
         }},
        {"NoTypeChosen", [](auto& e) { e.connectionRow = -1; }, "", "", "",
         stored(&ClockRecord::ConnectionType, "N")},
    };
    // The last row, connectionRow -1, shows that no chosen connection type is stored as "N".
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileEntries entries = legacyClock();
        c.change(entries);
        ClockRecord record;
        // Refusing cases check this marker is still there, proving validateTimeClock writes no
        // name into the record when it refuses.
        record.ClockName = "untouched";
        ProfileProblem problem;
        const bool ok = kl::clocks::validateTimeClock(entries, c.mode, record, problem);
        if (c.problem.isEmpty()) {
            // ASSERT ends the whole test on an unexpected refusal, so expect never reads an
            // unfilled record; the printed message is the problem's own.
            ASSERT_TRUE(ok) << problem.message.toStdString();
            c.expect(record);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(problem.message, c.problem);
            EXPECT_EQ(problem.field, c.field);
            EXPECT_EQ(record.ClockName, "untouched");
        }
    }
}

// An R7 clock is reached on the port of its profile, so the port is checked like a legacy
// clock's; a face terminal and a ZKTeco clock are always reached on their own port.
TEST(ValidateTimeClock, ThePortIsCheckedWhereItIsChosenAndFixedWhereItIsNot) {
    const struct {
        kl::model::DeviceFamily family;
        const char* typed;
        bool passes;
        const char* stored;
    } cases[] = {
        {kl::model::DeviceFamily::R7, "0", false, ""},
        {kl::model::DeviceFamily::R7, "8080", true, "8080"},
        {kl::model::DeviceFamily::FaceTerminal, "3001", true, "8090"},
        {kl::model::DeviceFamily::ZkTeco, "4371", true, "4370"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kl::model::deviceFamilyText(c.family).toStdString() + " " + c.typed);
        ProfileEntries entries = legacyClock();
        entries.deviceFamily = c.family;
        // Both are set so R7's user name rule and the face terminal's password rule cannot refuse
        // before the port is looked at.
        entries.userName = "admin";
        entries.password = "pw";
        // R7 refuses "0" and keeps "8080", while the face terminal and ZkTeco store 8090 and 4370
        // whatever is typed, even 4371.
        entries.remotePort = c.typed;
        ClockRecord record;
        ProfileProblem problem;
        EXPECT_EQ(kl::clocks::validateTimeClock(entries, "", record, problem), c.passes);
        if (c.passes)
            EXPECT_EQ(record.RemotePort, c.stored);
        else
            EXPECT_EQ(problem.field, "txtRemoteIpPort");
    }
}

// The window and the run ask one rule of a clock's address and port: what every run would
// refuse as "no port" or "no address or host name" the window does not save, and what the runs
// take it saves; only its words differ. The IP address box takes dotted IPv4 alone.
TEST(ValidateTimeClock, TheWindowRefusesWhatTheRunRefuses) {
    const struct {
        qint32 row;
        const char* address;
        const char* port;
        bool runTakes;
        const char* windowSays; // the window's words when the run refuses
    } cases[] = {
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", "000080", false,
         "Remote Port# formating problem!"},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", "080", true, ""},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", " 8090 ", true, ""},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", "99999", false,
         "Remote Port# range (1 - 65535) required!"},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", "0", false,
         "Remote Port# range (1 - 65535) required!"},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", "3O01", false,
         "Remote Port# formating problem!"},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.5", "-1", false,
         "Remote Port# formating problem!"},
        {kl::clocks::ConnectionRow::Ethernet, "10.0.0.300", "3001", false,
         "IP address is not valid!"},
        {kl::clocks::ConnectionRow::Ethernet, "127.0.0.1.5", "3001", false,
         "IP address is not valid!"},
        {kl::clocks::ConnectionRow::HostName, "10.0.0.300", "3001", false,
         "Hostname is not valid!"},
        {kl::clocks::ConnectionRow::HostName, "127.0.0.1.5", "3001", false,
         "Hostname is not valid!"},
        {kl::clocks::ConnectionRow::HostName, "gate..example", "3001", false,
         "Hostname is not valid!"},
        {kl::clocks::ConnectionRow::HostName, "10.0.0.5:3001", "3001", false,
         "Hostname is not valid!"},
        {kl::clocks::ConnectionRow::HostName, "clock-7.plant.example", "3001", true, ""},
        {kl::clocks::ConnectionRow::HostName, "front_door", "3001", true, ""},
        {kl::clocks::ConnectionRow::HostName, "gate.example.", "3001", true, ""},
        {kl::clocks::ConnectionRow::HostName, "10.0.0.5", "3001", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " port " + c.port);
        // byName picks the box the address goes into and the word the run's check uses, so one row
        // tests either an IP address or a host name.
        const bool byName = c.row == kl::clocks::ConnectionRow::HostName;
        const QString field = byName ? "host name" : "IP address";
        // An empty reason means the run accepts the value, and both must be accepted: "000080"
        // gets a port reason, "080" and " 8090 " do not.
        const bool runTakes =
            kl::device_common::unusableAddressReason(c.address, field).isEmpty() &&
            kl::device_common::unusablePortReason(c.port, "remote port").isEmpty();
        // Pins the run's own rule to the table, so a change in device_common shows here rather
        // than as a mismatch with the window.
        ASSERT_EQ(runTakes, c.runTakes) << "the run's own rule";

        ProfileEntries entries = legacyClock();
        entries.connectionRow = c.row;
        (byName ? entries.hostName : entries.ipAddress) = c.address;
        entries.remotePort = c.port;
        ClockRecord record;
        ProfileProblem problem;
        const bool saved = kl::clocks::validateTimeClock(entries, "", record, problem);
        EXPECT_EQ(saved, c.runTakes) << problem.message.toStdString();
        if (saved) {
            // The stored values, not the typed ones, are checked again, so " 8090 " must be stored
            // in a form the run still accepts.
            EXPECT_TRUE(kl::device_common::unusableAddressReason(
                            byName ? record.HostName : record.IPAddress, field)
                            .isEmpty());
            EXPECT_TRUE(
                kl::device_common::unusablePortReason(record.RemotePort, "remote port").isEmpty());
        } else {
            EXPECT_EQ(problem.message, c.windowSays);
        }
    }
}

TEST(PortAfterModelChange, TheFamilysPortUnlessTheUserTypedOne) {
    using kl::model::DeviceFamily;
    // Without a typed port each family gets its own: 80 for R7, 3001 for Legacy, 8090 for the face
    // terminal, 4370 for ZkTeco.
    EXPECT_EQ(kl::clocks::portAfterModelChange("3001", false, DeviceFamily::R7), "80");
    EXPECT_EQ(kl::clocks::portAfterModelChange("80", false, DeviceFamily::Legacy), "3001");
    EXPECT_EQ(kl::clocks::portAfterModelChange("3001", false, DeviceFamily::FaceTerminal), "8090");
    EXPECT_EQ(kl::clocks::portAfterModelChange("3001", false, DeviceFamily::ZkTeco), "4370");
    // A typed port survives a change to R7, but the face terminal still takes 8090, the fixed port
    // validateTimeClock stores.
    EXPECT_EQ(kl::clocks::portAfterModelChange("8080", true, DeviceFamily::R7), "8080");
    EXPECT_EQ(kl::clocks::portAfterModelChange("8080", true, DeviceFamily::FaceTerminal), "8090");
}

TEST(RemotePortShown, EveryFamilyThatUsesAPortShowsIt) {
    using kl::model::DeviceFamily;
    for (DeviceFamily family : {DeviceFamily::Legacy, DeviceFamily::R7, DeviceFamily::FaceTerminal,
                                DeviceFamily::ZkTeco}) {
        SCOPED_TRACE(kl::model::deviceFamilyText(family).toStdString());
        EXPECT_TRUE(kl::clocks::remotePortShown(family, 0));
    }
    EXPECT_FALSE(kl::clocks::remotePortShown(DeviceFamily::Cloud, 0));
    // R7 shows the port with 0 as the second argument but hides it with 1.
    EXPECT_FALSE(kl::clocks::remotePortShown(DeviceFamily::R7, 1));
}

TEST(ProfileEntriesOf, InventsNoStoredValues) {
    // An unknown letter gives row 0 and leaves the text entries empty; the port and timeout read
    // "3001" and "3".
    ClockRecord empty;
    empty.ConnectionType = "Q";
    const ProfileEntries e = kl::clocks::profileEntriesOf(empty);
    EXPECT_EQ(e.connectionRow, 0);
    EXPECT_EQ(e.ipAddress, "");
    EXPECT_EQ(e.site, "");
    EXPECT_EQ(e.clock, "");
    EXPECT_EQ(e.userName, "");
    EXPECT_EQ(e.password, "");
    EXPECT_EQ(e.remotePort, "3001");
    EXPECT_EQ(e.timeout, "3");

    const struct {
        const char* letter;
        qint32 row;
        const char* timeout;
    } cases[] = {{"n", 0, "3"}, {"D", 4, "5"}, {"S", 1, "10"}, {"M", 2, "10"}, {"g", 3, "30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        ClockRecord clock;
        clock.ConnectionType = c.letter;
        const ProfileEntries shown = kl::clocks::profileEntriesOf(clock);
        EXPECT_EQ(shown.connectionRow, c.row);
        EXPECT_EQ(shown.timeout, c.timeout);
    }
    ClockRecord unknownFamily;
    // A family value outside the named ones is shown as Legacy, while a set timeout of 7 is shown
    // as it stands.
    unknownFamily.DeviceFamily = kl::model::DeviceFamily(9);
    unknownFamily.TimeoutSeconds = 7;
    EXPECT_EQ(kl::clocks::profileEntriesOf(unknownFamily).deviceFamily,
              kl::model::DeviceFamily::Legacy);
    EXPECT_EQ(kl::clocks::profileEntriesOf(unknownFamily).timeout, "7");
}

TEST(RebuiltClockTable, KeepsWorkingOrderWithoutDeletedClocks) {
    std::vector<ClockRecord> working(4);
    const char* names[] = {"old0", "old1", "old2", "new"};
    for (int i = 0; i < 4; ++i) {
        working[size_t(i)].ClockName = names[i];
        working[size_t(i)].Kept = i != 0;
    }
    // clockTableIndex, checked at the end, maps working position 1 to 0 and position 3, "new", to
    // 2, one less because unkept record 0 is dropped.
    const auto table = kl::clocks::rebuiltClockTable(working);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].ClockName, "old1");
    EXPECT_EQ(table[1].ClockName, "old2");
    EXPECT_EQ(table[2].ClockName, "new");
    EXPECT_TRUE(kl::clocks::rebuiltClockTable({ClockRecord{}}).empty());
    // Modem letters of an older file are stored as network clocks; the others as they stand.
    working[1].ConnectionType = "m";
    working[2].ConnectionType = "G";
    working[3].ConnectionType = "S";
    const auto stored = kl::clocks::rebuiltClockTable(working);
    // stored[i] is working[i + 1]: "m" and "G" become "N", and "S" stays.
    EXPECT_EQ(stored[0].ConnectionType, "N");
    EXPECT_EQ(stored[1].ConnectionType, "N");
    EXPECT_EQ(stored[2].ConnectionType, "S");
    // Each kept record's position in the table the save makes.
    for (qint32 position = 1; position < 4; ++position)
        EXPECT_EQ(table[size_t(kl::clocks::clockTableIndex(working, position))].ClockName,
                  names[position]);
}

} // namespace
