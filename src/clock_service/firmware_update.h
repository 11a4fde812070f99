#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>

#include "clock_service/service_command.h"

namespace kl::model {
struct ClockRecord;
}

namespace kl::clock_service {

// The waits of a firmware update: a pause between steps, letting events run, for the clock
// to settle, and the time the clock gets to fetch the image itself when neither upload took.
struct FirmwareUpdateTiming {
    std::chrono::milliseconds pause{std::chrono::seconds(1)};
    std::chrono::seconds httpFallbackWait{150};
};

// The title of the firmware update's boxes, the line that asks to try again after the image
// could not be prepared, and the closing box of an update that succeeded.
inline const QString FirmwareBoxTitle = QStringLiteral("Tempovant TimeClock Firmware Upload");
inline const QString FirmwareTryAgain =
    QStringLiteral("Please try again, TimeClock my have been inuse.");
inline const QString FirmwareSuccessText = QStringLiteral(
    "Success!\r\nNew firmware has been uploaded.\r\nAllow 60sec for time clock to update.");

// The checklist the last warning before a firmware update shows.
QString firmwareChecklistText();

// A Yes/No warning of a firmware update; true only for Yes.
bool confirmFirmwareStep(const QString& title, const QString& text);

// The file dialog "Select time clock firmware file" for *.bin files, starting in the program
// folder; nothing when cancelled or no file was chosen.
std::optional<QString> chooseFirmwareFile();

// How putting a chosen image in place went.
enum class FirmwareImage { Ready, NotCopied, Empty };

// The first two of the six progress steps of a firmware update, in the open progress window:
// copies `chosen` to application.bin, lets events run and pauses `pause`, then fills
// FirmwareCrc from the copy. `copied` hears when the copy is in place. Closes nothing and
// says nothing: the caller tells the user why an image is not Ready.
FirmwareImage prepareFirmwareImage(state::AppContext& app, const QString& chosen,
                                   std::chrono::milliseconds pause,
                                   const std::function<void()>& copied = {});

// The clock window's "Update Firmware" for one R7-series clock: `clock` is the window's copy
// of the clock at `clockIndex` (its name, address and FTP login). After the two confirmations
// and the file choice it puts the image in place as application.bin, checks it, then runs
// on the clock: the version check (3), the removal of the stored image (38), the upload over
// FTP (or, when FTP fails, the clock's own fetch, 39), the image's facts (32) and the reset
// (5), each step under the progress window. The first failing step ends the update with
// its box; success ends with the "Success!" box. FirmwareUploadStart is set for each command
// and cleared when the update ends, whatever the outcome.
void cmdFirmwareUpload(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                       qint16 clockIndex, const model::ClockRecord& clock,
                       const FirmwareUpdateTiming& timing = {});

} // namespace kl::clock_service
