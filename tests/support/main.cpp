#include <gtest/gtest.h>

#include <QApplication>

// One QApplication for the whole test binary. CTest's discovery runs the binary outside its
// test environment, so the offscreen platform is chosen here as well.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
