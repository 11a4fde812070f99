#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kl::test {

// The instructions callgrind counted in the profile it wrote to `path`, every function's
// together (its "summary:" line): unlike time, the same on an idle machine and a busy one. -1
// when the file holds no count.
inline double callgrindInstructions(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("summary: "))
            return line.mid(9).trimmed().toDouble();
    }
    return -1;
}

// The instructions this test program executes inside `function` (callgrind's name of it,
// "(anonymous namespace)::name(*"), run again under callgrind with `arguments` (those that pick
// the part to count) in `environment`; -1 when valgrind could not run it or it failed.
inline double instructionsInsideRun(
    const QString& function, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QTemporaryDir dir;
    const QString counts = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess valgrind;
    valgrind.setProcessEnvironment(environment);
    valgrind.start(QStringLiteral("valgrind"),
                   QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("-q"),
                               QStringLiteral("--callgrind-out-file=") + counts,
                               QStringLiteral("--toggle-collect=") + function,
                               QCoreApplication::applicationFilePath()} +
                       arguments);
    if (!valgrind.waitForFinished(600'000) || valgrind.exitStatus() != QProcess::NormalExit ||
        valgrind.exitCode() != 0)
        return -1;
    return callgrindInstructions(counts);
}

// The instructions this test program executes inside `function`, run again under callgrind
// with only the test `test` ("Suite.DISABLED_Name", which plain runs pass over), in
// `environment`; -1 when valgrind could not run it or the test failed.
inline double instructionsInsideTest(
    const QString& function, const QString& test,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return instructionsInsideRun(function,
                                 {QStringLiteral("--gtest_filter=") + test,
                                  QStringLiteral("--gtest_also_run_disabled_tests")},
                                 environment);
}

// Whether the instructions this test program executes inside `function` grow in proportion to
// the work: run as instructionsInsideTest runs `test`, with `sizeVariable` set to `size` and then
// to four times it, the second costs less than eight times the first (proportion gives four,
// a walk of every pair sixteen). Either count, or none, in the message.
inline ::testing::AssertionResult instructionsGrowInProportion(const QString& function,
                                                               const QString& test,
                                                               const QString& sizeVariable,
                                                               int size) {
    const auto instructions = [&](int at) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(sizeVariable, QString::number(at));
        return instructionsInsideTest(function, test, environment);
    };
    const double quarter = instructions(size);
    const double whole = instructions(4 * size);
    const auto counts = [&] {
        return QStringLiteral("%1 at %2, %3 at %4 (-1: callgrind could not count)")
            .arg(quarter, 0, 'f', 0)
            .arg(size)
            .arg(whole, 0, 'f', 0)
            .arg(4 * size)
            .toStdString();
    };
    if (quarter > 0 && whole > 0 && whole < 8 * quarter)
        return ::testing::AssertionSuccess() << counts();
    return ::testing::AssertionFailure() << counts();
}

// The instructions this benchmark program executes inside `function`, run again under
// callgrind with only the benchmarks `benchmarkFilter` matches, in `environment`; -1 when
// valgrind could not run it.
inline double instructionsInside(
    const QString& function, const QString& benchmarkFilter,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return instructionsInsideRun(
        function, {QStringLiteral("--benchmark_filter=") + benchmarkFilter}, environment);
}

} // namespace kl::test
