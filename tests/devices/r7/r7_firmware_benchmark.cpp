// The firmware image upload: a 16 MB application.bin PUT to the simulator, streamed from the
// file. Reports MB/s and how far the process's peak resident memory rose during the upload
// (it must stay well under the image's size: the image is never read whole). Run by hand:
//   build/tests/devices/r7/r7_firmware_benchmark
#include <QFile>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "command_run/run_session.h"
#include "devices/r7/r7_clock_sim.h"
#include "devices/r7/r7_firmware.h"
#include "model/firmware_crc_info.h"
#include "model/r7_model_settings.h"
#include "model/r7_version_info.h"
#include "support/recording_reporter.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

namespace {

constexpr qint64 ImageBytes = 16 * 1024 * 1024;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKilobytes(const QByteArray& field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the peak resident size start again from the present one.
void resetPeakMemory() {
    QFile clearRefs("/proc/self/clear_refs");
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void putFirmware(benchmark::State& state) {
    qint64 growthKilobytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kl::test::TempProgramFolder folder;
        {
            QFile image(folder.filePath("application.bin"));
            image.open(QIODevice::WriteOnly);
            const QByteArray block(1024 * 1024, '\x5a');
            for (qint64 written = 0; written < ImageBytes; written += block.size())
                image.write(block);
        }
        kl::test::R7ClockSim sim;
        if (!sim.start({{"user", "admin"}, {"password", ""}})) {
            state.SkipWithError(sim.failure().toStdString().c_str());
            return;
        }
        kl::model::ClockRecord clock;
        clock.IPAddress = "127.0.0.1";
        clock.RemotePort = QString::number(sim.port());
        clock.UserName = "admin";
        kl::test::StandaloneFamilyServices services;
        kl::test::RecordingReporter reporter;
        const kl::command_run::RunSession session(clock, 0, kl::model::Command::PutFirmwareFile,
                                                  kl::command_run::CancelToken(services.flags),
                                                  reporter);
        const kl::model::R7ModelSettings model;
        kl::model::R7VersionInfo version;
        const kl::model::FirmwareCrcInfo crc;
        kl::model::ClockFindings learned;
        kl::devices::r7::R7Call call{
            services, {model, version, crc}, session, {clock.UserName, clock.Password}, learned};
        // A first small request sets libcurl and its TLS library up, which is no part of the
        // upload's cost.
        kl::devices::r7::blnR7DeleteFirmware(call);
        resetPeakMemory();
        const qint64 before = statusKilobytes("VmRSS");
        state.ResumeTiming();
        if (!kl::devices::r7::blnR7PutFirmware(call))
            state.SkipWithError(call.resultText.toStdString().c_str());
        state.PauseTiming();
        growthKilobytes = std::max(growthKilobytes, statusKilobytes("VmHWM") - before);
        state.ResumeTiming();
    }
    state.counters["MB_per_second"] = benchmark::Counter(
        double(ImageBytes) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_memory_growth_kB"] = double(growthKilobytes);
}
BENCHMARK(putFirmware)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
