#include <benchmark/benchmark.h>

#include <QCoreApplication>

// The main of every benchmark: the simulators and the code under measurement run on Qt's
// event loop, so an application object must exist before the first benchmark starts.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
