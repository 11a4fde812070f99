/*
 * Runs the firmware update of one clock as a chain of dialogs and clock commands. The chain is:
 * two Yes/No warnings, the file choice, and then preparation of the image, which is copied to the
 * program folder and its checksum filled into app.FirmwareCrc. After that come the commands on the
 * clock, all under one six-step progress window. cmdFirmwareUpload holds the run gate and builds a
 * FirmwareUpdate for a single run(). Each command step pumps events, pauses, updates the progress
 * window and runs the command. A failing step closes the window and shows its box, which ends the
 * update. The dialog and image helpers sit outside the class and are declared in the header.
 */
#include "clock_service/firmware_update.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "base/waits.h"
#include "clock_service/clock_ftp.h"
#include "legacy/link/firmware_checksum.h"
#include "model/clock_record.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/program_folder.h"
#include "settings/clock_files.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
namespace Command = model::Command;
namespace Box = platform::MsgBoxStyle;

namespace {

const QString PleaseWait = u"Please wait...."_s;
// The scale of every progress update here, so the step values 1 to 6 run from reading the image to
// the reset. Only the FTP callback switches to a 0..100 scale.
constexpr qint32 StepCount = 6;

// Keeps references to the app, the runner and the clock record, so it must not outlive them.
// cmdFirmwareUpload builds it and runs it in one expression.
class FirmwareUpdate {
public:
    FirmwareUpdate(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                   qint16 clockIndex, const model::ClockRecord& clock,
                   const FirmwareUpdateTiming& timing)
        : m_app(app), m_runCommand(runCommand), m_clockIndex(clockIndex), m_clock(clock),
          m_timing(timing) {}

    void run() {
        if (!confirmFirmwareStep(u"Warning - Update Time Clock Firmware"_s,
                                 u"You're about to update firmware into\r\n"_s + m_clock.ClockName +
                                     u" (IP:"_s + m_clock.IPAddress + u")\r\n\r\n"_s +
                                     u"Are you sure you want to continue?"_s))
            return;
        // Cleared before the file choice so that a cancelled or failed preparation leaves no
        // checksum or size from an earlier image.
        m_app.FirmwareCrc = {};
        const std::optional<QString> chosen = chooseFirmwareFile();
        // A cancelled file dialog or a No on the checklist ends the update before the progress
        // window opens, so there is nothing to close.
        if (!chosen || !confirmFirmwareStep(u"WARNING - Update Time Clock Firmware"_s,
                                            firmwareChecklistText()))
            return;
        // From here every path closes this window: prepareImage failures and step failures through
        // endWithBox, and the reset through its closing box.
        m_app.progressWindow().subFormStartProgress(u"Upload timeclock firmware"_s, {}, {}, true,
                                                    false, u"SMALL"_s);
        const bool prepared = prepareImage(*chosen);
        if (prepared)
            updateClock();
        // Reached on every path past the file choice, so the flag that runCommand sets does not
        // outlast the update.
        m_app.run.FirmwareUploadStart = false;
    }

private:
    void progress(const QString& caption, const QString& topic, const QString& info, qint32 value) {
        m_app.progressWindow().subFormProgressUpdate(caption, topic, info, true, false, StepCount,
                                                     value);
    }

    // Lets events run, then the pause between steps.
    void settle() {
        platform::pumpEvents();
        // The predicate never holds, so only the pause ends this wait.
        platform::waitFor([] { return false; }, m_timing.pause);
    }

    void tell(const QString& text) {
        platform::dialogs().messageBox(text, Box::OkOnly | Box::Information, FirmwareBoxTitle);
    }

    void endWithBox(const QString& text) {
        m_app.progressWindow().subFormCloseProgress();
        tell(text);
    }

    bool prepareImage(const QString& chosen) {
        // Empty leaves the switch and reaches the validation box below, as would any value not
        // listed.
        switch (prepareFirmwareImage(m_app, chosen, m_timing.pause)) {
        case FirmwareImage::Ready:
            return true;
        case FirmwareImage::NotCopied:
            endWithBox(u"Failed prepare selected file correctly!\r\n"_s + FirmwareTryAgain);
            return false;
        case FirmwareImage::Empty:
            break;
        }
        endWithBox(u"New firmware file failed to validate.\r\n"_s + FirmwareTryAgain);
        return false;
    }

    bool runCommand(model::CommandCode command) {
        // Set before every command because the command reads it; run() clears it once the update
        // ends.
        m_app.run.FirmwareUploadStart = true;
        return blnRunClockCommand(m_app, m_runCommand, m_clockIndex, command);
    }

    // Runs `command` after the pause under its progress step; on failure closes the progress
    // window and shows `failure` with the support line.
    bool step(const QString& caption, const QString& topic, qint32 value,
              model::CommandCode command, const QString& failure) {
        settle();
        progress(caption, topic, PleaseWait, value);
        if (runCommand(command))
            return true;
        endWithBox(failure + u"\r\n"_s + supportLine());
        return false;
    }

    void updateClock() {
        // The version check comes first, then the removal of the stored image. Either one failing
        // ends the update before any image is sent. Both show progress value 3.
        if (!step(u"Check timeclock firmware"_s, u"Checking firmware"_s, 3, Command::GetVersion,
                  u"Failed to get time clock version or is currently unavailable."_s) ||
            !step(u"Upload timeclock firmware"_s, u"Preparing firmware"_s, 3,
                  Command::DeleteFirmwareFile,
                  u"Failed to remove previous time clock firmware or is currently unavailable."_s))
            return;
        // uploadImage reports no outcome: whether FTP worked, the clock's fetch worked or neither
        // did, the metadata step runs next.
        uploadImage();
        if (!step(u"Upload timeclock firmware"_s, u"Uploading metadata"_s, 5,
                  Command::FirmwareUpload,
                  u"Failed to upload metadata or is currently unavailable."_s))
            return;
        settle();
        progress(u"Upload timeclock firmware"_s, u"Upload complete, reseting time clock"_s,
                 PleaseWait, 6);
        const bool reset = runCommand(Command::SoftReset);
        // Closed whether or not the reset was accepted. The box then shows the success text, or
        // the reset failure with the support line.
        m_app.progressWindow().subFormCloseProgress();
        tell(reset ? FirmwareSuccessText
                   : u"Failed to reset time clock or is currently unavailable.\r\n"_s +
                         supportLine());
    }

    // FTP first; when it fails the clock fetches the image over HTTP, and when that fails too
    // it gets the rest of the fallback time before the facts are sent.
    void uploadImage() {
        progress(u"FTP Upload timeclock firmware"_s, u"Uploading new firmware"_s, PleaseWait, 4);
        if (blnFTPFirmware(m_app, m_clock, platform::programPath(FirmwareFileName),
                           FirmwareFileName, [this](int percent) { percentDone(percent); }))
            return;
        platform::pumpEvents();
        // Puts the six-step scale back after the FTP callbacks switched the window to percent.
        progress(u"Upload timeclock firmware"_s, u"Uploading new firmware"_s, PleaseWait, 4);
        // Timed from just before the fetch command, so the fallback wait includes the command's
        // own time. With the default 150 s, a command that failed after 30 s leaves 120 s of
        // waiting; one that took 150 s or more leaves none.
        QElapsedTimer sinceFetch;
        sinceFetch.start();
        if (runCommand(Command::PutFirmwareFile))
            return;
        const auto remaining =
            m_timing.httpFallbackWait - std::chrono::milliseconds(sinceFetch.elapsed());
        if (remaining > std::chrono::milliseconds::zero())
            platform::waitFor([] { return false; },
                              std::chrono::duration_cast<std::chrono::milliseconds>(remaining));
    }

    // Each FTP callback is written to the audit log as well as shown in the progress window.
    void percentDone(int percent) {
        m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                              u"FTP callback: Percent Done: "_s + QString::number(percent));
        m_app.progressWindow().subFormProgressUpdate(u"FTP Upload"_s, u"Uploading new firmware"_s,
                                                     u"Percent Done: "_s + QString::number(percent),
                                                     true, false, 100, percent);
    }

    state::AppContext& m_app;
    // Refers to the caller's runner; an empty runner makes runClockCommand give an outcome that is
    // not accepted.
    const settings_tools::ClockCommandRunner& m_runCommand;
    qint16 m_clockIndex;
    const model::ClockRecord& m_clock;
    FirmwareUpdateTiming m_timing;
};

} // namespace

QString firmwareChecklistText() {
    return u"UPDATE FIRMWARE CHECKLIST\r\n\r\n"
           u"Before proceeding ensure the following items are completed\r\n"
           u"- Download existing clockings\r\n- Backup templates\r\n"
           u"WARNING: This should only be done by an experienced user!\r\n"
           u"Updating firmware may cause the time clock to become inoperable!\r\n\r\n"
           u"Proceed to update time clock firmware?\r\n"_s;
}

bool confirmFirmwareStep(const QString& title, const QString& text) {
    return platform::dialogs().messageBox(text, Box::YesNo | Box::Exclamation, title) ==
           platform::MsgBoxAnswer::Yes;
}

std::optional<QString> chooseFirmwareFile() {
    std::optional<QString> chosen = platform::dialogs().openFile(
        {u"Select time clock firmware file"_s, u"Time clock firmware (*.bin)|*.bin"_s,
         platform::programFolder()});
    // An empty path counts as a cancel, so callers get either a non-empty file name or nothing.
    if (chosen && chosen->isEmpty())
        return std::nullopt;
    return chosen;
}

FirmwareImage prepareFirmwareImage(state::AppContext& app, const QString& chosen,
                                   std::chrono::milliseconds pause,
                                   const std::function<void()>& copied) {
    app.progressWindow().subFormProgressUpdate(u"Upload timeclock firmware"_s,
                                               u"Reading new binary file"_s, chosen, true, false,
                                               StepCount, 1);
    // A failed copy returns before the checksum, leaving FirmwareCrc as the caller left it.
    if (!settings::blnCopyToApplicationBin(chosen))
        return FirmwareImage::NotCopied;
    if (copied)
        copied();
    platform::pumpEvents();
    platform::waitFor([] { return false; }, pause);
    app.progressWindow().subFormProgressUpdate(u"Upload timeclock firmware"_s,
                                               u"Calculating checksum"_s, PleaseWait, true, false,
                                               StepCount, 2);
    // The checksum is taken from the copy in the program folder, not from the file the user chose.
    legacy::link::functionComputeFirmwareCRC(app.FirmwareCrc, app.reporter,
                                             platform::programPath(FirmwareFileName));
    // A zero FileSize is the only check here; any other size counts as Ready.
    return app.FirmwareCrc.FileSize == 0 ? FirmwareImage::Empty : FirmwareImage::Ready;
}

void cmdFirmwareUpload(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                       qint16 clockIndex, const model::ClockRecord& clock,
                       const FirmwareUpdateTiming& timing) {
    // Its steps let events run between them: one run from the first step to the last.
    if (app.runGate.refusesStart())
        return;
    // The hold lasts for this scope, which covers all of run(), including its waits and dialogs. A
    // refused start returns before that and shows no box.
    const state::RunGate::Hold hold(app.runGate);
    FirmwareUpdate(app, runCommand, clockIndex, clock, timing).run();
}

} // namespace kl::clock_service
