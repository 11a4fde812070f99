/*
 * Runs the factory panel's bulk actions over a working list of clocks: firmware upload, setting
 * the model and setting DDMM access. It also orders that list for display. FactoryRun shares the
 * app state, the list and the services. Each status it sets is written to the list and reported
 * through statusChanged, and its progress calls move the progress window. FactoryFirmwareRun
 * builds on it with three confirmations, image preparation and a fixed chain of commands per
 * clock. The runs share app.run.FirmwareUploadStart, app.flags.StopRequested and the progress
 * window.
 */
#include "clock_service/factory_tools.h"

#include <algorithm>

#include "model/clock_record.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
namespace Command = model::Command;
namespace Box = platform::MsgBoxStyle;

namespace {

const QString PleaseWait = u"Please wait...."_s;
const QString UploadCaption = u"Upload timeclock firmware"_s;

// A clock that is enabled but not selected is still listed, and may be marked Pending, but no
// command is ever run on it.
bool served(const model::ClockRecord& clock) {
    return clock.Selected && clock.Enabled;
}

QString progressTopic(const model::ClockRecord& clock) {
    return clock.ClockName + u" (IP:"_s + clock.IPAddress + u')';
}

// Runs the per-clock actions over the working list, keeping the list in step with each
// status and the progress window with each clock.
class FactoryRun {
public:
    FactoryRun(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
               const FactoryRunServices& services)
        : m_app(app), m_clocks(clocks), m_services(services) {}

    // statusChanged is called on every change so the window can redraw the list.
    void setStatus(model::ClockRecord& clock, const QString& status) {
        clock.StatusText = status;
        if (m_services.statusChanged)
            m_services.statusChanged();
    }

    bool runOn(qint16 index, model::CommandCode command) {
        return blnRunClockCommand(m_app, m_services.runCommand, index, command);
    }

    // The total is every clock in the list, not just the served ones: the clock at index 2 of five
    // shows as 3 of 5.
    void progress(const QString& caption, const model::ClockRecord& clock, qint16 index) {
        m_app.progressWindow().subFormProgressUpdate(
            caption, progressTopic(clock), PleaseWait, true, false,
            static_cast<qint32>(m_clocks.size()), index + 1);
    }

    // Model and menu access: `command` on each served clock, `done` its status on success;
    // `afterSuccess` runs at once on a clock that took it.
    void eachClock(const QString& caption, model::CommandCode command, const QString& done,
                   const std::function<void(qint16)>& afterSuccess) {
        // The loop lets events run between its clocks: it is one run from its first clock to
        // its last, and none while another run or worker step waits below it.
        if (m_app.runGate.refusesStart())
            return;
        // The hold lasts until eachClock returns, which releases the gate for the next run.
        const state::RunGate::Hold hold(m_app.runGate);
        for (qint16 index = 0; index < static_cast<qint16>(m_clocks.size()); ++index) {
            model::ClockRecord& clock = m_clocks[index];
            if (!served(clock))
                continue;
            setStatus(clock, u"Updating"_s);
            progress(caption, clock, index);
            if (runOn(index, command)) {
                setStatus(clock, done);
                if (afterSuccess)
                    afterSuccess(index);
            } else {
                setStatus(clock, u"Failed!!!"_s);
            }
            // Events run after each clock so the window repaints. The clock is fetched by index
            // again on the next pass.
            platform::pumpEvents();
        }
        // Both flags are cleared only after a full loop; an early return from the gate leaves them
        // as they were.
        m_app.flags.StopRequested = false;
        m_app.run.FirmwareUploadStart = false;
    }

protected:
    state::AppContext& m_app;
    std::vector<model::ClockRecord>& m_clocks;
    const FactoryRunServices& m_services;
};

class FactoryFirmwareRun : public FactoryRun {
public:
    using FactoryRun::FactoryRun;

    bool run() {
        // Every enabled clock becomes Pending, selected or not, before the selection is checked.
        for (model::ClockRecord& clock : m_clocks)
            if (clock.Enabled)
                setStatus(clock, u"Pending"_s);
        // With nothing served, the box is shown before any warning is asked.
        if (std::none_of(m_clocks.begin(), m_clocks.end(), served)) {
            platform::dialogs().messageBox(u"At least one TimeClock needs to be selected"_s,
                                           Box::OkOnly | Box::Information,
                                           u"Selection Required!"_s);
            return false;
        }
        if (!confirmFirmwareStep(u"Warning - Update Time Clock Firmware"_s,
                                 u"You're about to update firmware!\r\n\r\n"
                                 u"Are you sure you want to continue?"_s) ||
            !confirmFirmwareStep(u"LAST WARNING - Update Time Clock Firmware"_s,
                                 firmwareChecklistText()))
            return false;
        m_app.FirmwareCrc = {};
        const std::optional<QString> chosen = chooseFirmwareFile();
        // A cancelled file choice returns without the third warning.
        if (!chosen || !confirmFirmwareStep(u"VERY LAST WARNING - Update Time Clock Firmware"_s,
                                            lastWarningText()))
            return false;
        // updateClocks runs only when the image is Ready, because && stops at the first false.
        const bool allUpdated = prepareImage(*chosen) && updateClocks();
        // The flag is cleared whatever the outcome, even when a failed step has already cleared
        // it.
        m_app.run.FirmwareUploadStart = false;
        return allUpdated;
    }

private:
    static QString lastWarningText() {
        return u"UPDATE FIRMWARE IS ABOUT TO COMMENCE!\r\n\r\n"
               u"Do not continue until the following items are completed\r\n"
               u"- Existing clockings have been downloaded\r\n- Templates are backed up\r\n"
               u"Updating firmware may cause the time clock to become inoperable!\r\n\r\n"
               u"Proceed to update time clock firmware?\r\n"_s;
    }

    void tell(const QString& text, int icon) {
        platform::dialogs().messageBox(text, Box::OkOnly | icon, FirmwareBoxTitle);
    }

    void openProgress() {
        m_app.progressWindow().subFormStartProgress(UploadCaption, {}, {}, true, false, u"SMALL"_s);
        m_progressOpen = true;
    }

    void closeProgress() {
        m_app.progressWindow().subFormCloseProgress();
        m_progressOpen = false;
    }

    bool prepareImage(const QString& chosen) {
        openProgress();
        if (prepareFirmwareImage(m_app, chosen, m_services.timing.pause,
                                 m_services.statusChanged) == FirmwareImage::Ready)
            return true;
        // The progress window is closed before the box, and the run then stops without touching
        // any clock.
        closeProgress();
        tell(u"Couldn't Upload Tempovant Time Clock firmware.\r\n"_s + FirmwareTryAgain,
             Box::Information);
        return false;
    }

    // Every served clock in turn; a failed one does not stop the others.
    bool updateClocks() {
        // Example: with four served clocks of which one fails, the box reads "1 of 4".
        int attempted = 0;
        int failed = 0;
        for (qint16 index = 0; index < static_cast<qint16>(m_clocks.size()); ++index) {
            if (!served(m_clocks[index]))
                continue;
            ++attempted;
            if (!updateClock(index))
                ++failed;
        }
        closeProgress();
        if (failed == 0)
            tell(FirmwareSuccessText, Box::Information);
        else
            tell(u"Failed!\r\nNew firmware was not uploaded to %1 of %2 time clocks: see their "
                 u"status.\r\n"_s.arg(failed)
                         .arg(attempted) +
                     supportLine(),
                 Box::Critical);
        return failed == 0;
    }

    bool updateClock(qint16 index) {
        model::ClockRecord& clock = m_clocks[index];
        setStatus(clock, u"Updating"_s);
        // A clock after a failed one brings the progress window back.
        if (!m_progressOpen)
            openProgress();
        progress(UploadCaption, clock, index);
        // The poll's result is ignored, so a clock that does not answer it still goes through the
        // steps.
        runOn(index, Command::Poll);
        platform::pumpEvents();
        // The steps run in this order. The first failing step ends this clock, and the steps after
        // it are not sent.
        const struct {
            QString status;
            model::CommandCode command;
        } steps[] = {
            {u"Pruning old firmware"_s, Command::DeleteFirmwareFile},
            {u"Check existing firmware version"_s, Command::GetVersion},
            {u"Uploading new firmware"_s, Command::PutFirmwareFile},
            {u"Uploading firmware metadata"_s, Command::FirmwareUpload},
            {u"Upload complete, reseting time clock"_s, Command::SoftReset},
        };
        for (const auto& step : steps) {
            setStatus(clock, step.status);
            // The flag is raised before each step, so it is set while every upload command runs.
            m_app.run.FirmwareUploadStart = true;
            if (!runOn(index, step.command)) {
                // Closing here clears m_progressOpen, so the next served clock opens the window
                // again.
                closeProgress();
                m_app.run.FirmwareUploadStart = false;
                setStatus(clock, u"***Failed***"_s);
                return false;
            }
        }
        setStatus(clock, u"Successfully updated :-)"_s);
        return true;
    }

    bool m_progressOpen = false;
};

} // namespace

QString factoryListEntry(const model::ClockRecord& clock, employees::ClockSort sort) {
    return clock.StatusText + u' ' + employees::clockEntryText(clock, sort);
}

// Only enabled clocks get a row. The key begins with the status text, so rows group by status
// first. The stable sort keeps table order for keys that are equal in any letter case.
std::vector<qint16> factoryListOrder(const std::vector<model::ClockRecord>& clocks,
                                     employees::ClockSort sort) {
    std::vector<qint16> order;
    for (qint16 index = 0; index < static_cast<qint16>(clocks.size()); ++index)
        if (clocks[index].Enabled)
            order.push_back(index);
    std::stable_sort(order.begin(), order.end(), [&](qint16 a, qint16 b) {
        return factoryListEntry(clocks[a], sort)
                   .compare(factoryListEntry(clocks[b], sort), Qt::CaseInsensitive) < 0;
    });
    return order;
}

bool factoryFirmwareUpload(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
                           const FactoryRunServices& services) {
    return FactoryFirmwareRun(app, clocks, services).run();
}

void factorySetModel(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
                     const FactoryRunServices& services) {
    FactoryRun run(app, clocks, services);
    // The model value is placed in app.R7Model before any clock is sent SetModel.
    app.R7Model.Model = u"Z7-UZI"_s;
    // The reset's result is ignored, so the status stays "Model set OK" even if the reset fails.
    run.eachClock(u"Set modem"_s, Command::SetModel, u"Model set OK"_s,
                  [&](qint16 index) { run.runOn(index, Command::SoftReset); });
}

void factorySetDdmmAccess(state::AppContext& app, std::vector<model::ClockRecord>& clocks,
                          const FactoryRunServices& services, bool allow) {
    // The flag is stored in app.R7Model before the run, and it stays stored even when every clock
    // fails.
    app.R7Model.AllowDDMMAccess = allow;
    FactoryRun(app, clocks, services)
        .eachClock(u"Set modem"_s, Command::SetDdmmAccess, u"Saved OK"_s, {});
}

} // namespace kl::clock_service
