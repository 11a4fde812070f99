/*
 * Checks how serial port numbers are mapped to device paths, with and without a SerialPorts.ini in
 * the program folder. Port n defaults to /dev/ttyS(n-1), and valid CommPort lines override single
 * ports.
 */
#include <gtest/gtest.h>

#include "legacy/link/serial_ports_file.h"
#include "platform/profile_files.h"
#include "support/temp_program_folder.h"

using kl::legacy::link::blnReadSerialPorts;
using kl::platform::io::SerialDevicePaths;

TEST(SerialPortsFile, WithoutTheFileEveryPortIsItsTtyS) {
    kl::test::TempProgramFolder folder;
    kl::platform::ProfileFiles profiles;
    SerialDevicePaths devices;
    QString failure;
    // A missing file is not a failure: reading still succeeds and every port keeps its default.
    ASSERT_TRUE(blnReadSerialPorts(profiles, devices, failure)) << failure.toStdString();
    EXPECT_EQ(devices.pathFor(1), "/dev/ttyS0");
    EXPECT_EQ(devices.pathFor(4), "/dev/ttyS3");
}

TEST(SerialPortsFile, NamedPortsGoToTheirDevicesAndBadLinesAreIgnored) {
    kl::test::TempProgramFolder folder;
    // The key is matched in any letter case and spaces around "=" are dropped. A non-numeric port,
    // an empty path and other keys are skipped, so port 2 keeps /dev/ttyS1.
    folder.writeFile("SerialPorts.ini", "; adapters on this machine\r\n"
                                        "[serialports]\r\n"
                                        "CommPort1 = /dev/ttyUSB0\r\n"
                                        "commport3=/dev/pts/7\r\n"
                                        "CommPortX=/dev/null\r\n"
                                        "CommPort2=\r\n"
                                        "Other=/dev/ttyS9\r\n");
    kl::platform::ProfileFiles profiles;
    SerialDevicePaths devices;
    QString failure;
    ASSERT_TRUE(blnReadSerialPorts(profiles, devices, failure));
    EXPECT_EQ(devices.pathFor(1), "/dev/ttyUSB0");
    EXPECT_EQ(devices.pathFor(2), "/dev/ttyS1");
    EXPECT_EQ(devices.pathFor(3), "/dev/pts/7");
    // Only ports 1 and 3 are stored as overrides; defaults are not.
    EXPECT_EQ(devices.Overrides.size(), 2);
}
