#include <gtest/gtest.h>

#include "program/program_start.h"
#include "support/scoped_environment.h"

namespace {

using kl::test::ScopedEnvironmentVariable;

// Only the dashboard, the usage text for a person at a display and a run that shows its
// window where it can be drawn load the window system.
TEST(NeedsWindowSystem, OnlyTheDashboardTheUsageTextAtADisplayAndAShownRun) {
    struct Case {
        int argc;
        const char* commandLine;
        const char* display;
        const char* platform;
        bool needed;
    };
    const Case cases[] = {
        {1, "", "", "", true},
        {1, "", ":0", "xcb", true},
        {2, "/?", ":0", "xcb", true},
        {2, "/?", ":0", "offscreen", false},
        {2, "/?", "", "", false},
        {2, "STATUS", ":0", "xcb", false},
        {3, "STATUS /S", ":0", "xcb", true},
        {3, "status /s", "", "offscreen", true},
        {3, "STATUS /S", "", "", false},
        {3, "STATUS /S", "", "xcb", false},
    };
    const ScopedEnvironmentVariable noWayland("WAYLAND_DISPLAY", "");
    for (const Case& test : cases) {
        const ScopedEnvironmentVariable display("DISPLAY", test.display);
        const ScopedEnvironmentVariable platform("QT_QPA_PLATFORM", test.platform);
        EXPECT_EQ(kl::program::needsWindowSystem(test.argc, QString::fromLatin1(test.commandLine)),
                  test.needed)
            << test.commandLine << " display=" << test.display << " platform=" << test.platform;
    }
}

} // namespace
