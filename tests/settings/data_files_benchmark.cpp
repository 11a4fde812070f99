/*
 * Measures how long three data-file loaders take on large generated files: the employee file
 * alone, the employee file plus a template archive to list, and a job costing upload file. Each
 * benchmark builds its folder and file once, outside the timed loop. It then reloads on every
 * iteration and marks the run as failed if the loaded row count differs from the number of lines
 * written.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/employee_file.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace {

constexpr int EmployeeLines = 50'000;
constexpr int UploadLines = 100'000;

// A program folder whose data folder holds one big file.
class DataHome {
public:
    // Points KESTRELINK_HOME at the temporary folder before creating data/ and the file inside it.
    // m_home is created before this body runs and removes the whole tree when the object is
    // destroyed.
    DataHome(const QString& name, const QByteArray& bytes) {
        qputenv("KESTRELINK_HOME", m_home.path().toLocal8Bit());
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QString dataFolder() const { return m_home.filePath("data"); }

private:
    QTemporaryDir m_home;
};

QByteArray employeeFile() {
    QByteArray text;
    for (int i = 0; i < EmployeeLines; ++i)
        text += (i % 3 ? "0001.0002," : "****.****,") + QByteArray::number(100000 + i) +
                ",Employee Number " + QByteArray::number(i) + (i % 2 ? ",Welcome\r\n" : "\r\n");
    return text;
}

QByteArray jobFile() {
    QByteArray text;
    for (int i = 0; i < UploadLines; ++i)
        text += "0001.000" + QByteArray::number(i % 10) + ",J" + QByteArray::number(i) +
                ",Job description number " + QByteArray::number(i) + "\r\n";
    return text;
}

void LoadEmployeeFile(benchmark::State& state) {
    DataHome home("Employee.txt", employeeFile());
    kl::state::AppContext app;
    app.settings.ClockImportExportDir[0] = home.dataFolder();
    for (auto _ : state) {
        // Checking the size on every pass also catches a loader that appends to EmployeeTable
        // instead of replacing it.
        if (!kl::settings::blnGetEmployeeFile(app) || app.EmployeeTable.size() != EmployeeLines)
            state.SkipWithError("Employee.txt did not load");
    }
}
BENCHMARK(LoadEmployeeFile)->Unit(benchmark::kMillisecond);

// The position loader also lists the template archive and counts each employee's files.
void LoadEmployeeDetails(benchmark::State& state) {
    DataHome home("Employee.txt", employeeFile());
    QDir().mkpath(home.dataFolder() + "/BioImages");
    // Creates 2,000 empty template files named by card number, covering cards 100000 to 101999, so
    // the first 2,000 employees each have one file to count.
    for (int i = 0; i < 2'000; ++i) {
        QFile file(home.dataFolder() + "/BioImages/" + QString::number(100000 + i) + "_0.tem");
        file.open(QIODevice::WriteOnly);
    }
    kl::state::AppContext app;
    app.settings.ClockImportExportDir[0] = home.dataFolder();
    for (auto _ : state) {
        if (!kl::settings::blnGetEmployeeDetails(app) || app.EmployeeTable.size() != EmployeeLines)
            state.SkipWithError("Employee.txt did not load");
    }
}
BENCHMARK(LoadEmployeeDetails)->Unit(benchmark::kMillisecond);

void LoadUploadFile(benchmark::State& state) {
    DataHome home("JobCosting.txt", jobFile());
    kl::state::AppContext app;
    const QString path = home.dataFolder() + "/JobCosting.txt";
    for (auto _ : state) {
        // The path is passed in directly here, unlike the employee loaders, which take their
        // folder from ClockImportExportDir[0].
        if (!kl::settings::blnLoadFileDetails(app, path) || app.FileDetailsCount != UploadLines)
            state.SkipWithError("JobCosting.txt did not load");
    }
}
BENCHMARK(LoadUploadFile)->Unit(benchmark::kMillisecond);

} // namespace
