#include <gtest/gtest.h>

#include "platform/uncaught_failures.h"

#ifdef KL_TEST_WIDGETS
#include <QApplication>
using TestApplication = kl::platform::ReportingApplication<QApplication>;
#else
#include <QCoreApplication>
using TestApplication = kl::platform::ReportingApplication<QCoreApplication>;
#endif

// One application object for the whole test binary: a QApplication where windows are tested,
// else a QCoreApplication, so core tests run without the widget libraries; each the program's
// kind, which reports a failure no handler caught while a test puts a reporting in place. CTest's
// discovery runs the binary outside its test environment, so the offscreen platform is chosen here
// as well.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
