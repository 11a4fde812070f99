/*
 * Makes random menu keys and sends the stored keys to every enabled clock, counting the clocks
 * that accepted them. subUploadMenuKeysToClocks holds the run gate for the whole pass and re-reads
 * the settings first. It then runs the given command per clock while the progress window shows
 * each step. menuKeyUploadReport turns the counts and the two keys into the result box's text.
 */
#include "settings_tools/menu_keys.h"

#include <QRandomGenerator>

#include "settings/settings_cycle.h"
#include "state/app_context.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;

QString newMenuKey(const QString& suffix) {
    // bounded() excludes its upper end: 0 to 9,999,998.
    const quint32 digits = QRandomGenerator::system()->bounded(9'999'999u);
    // Width 7 with '0' padding turns 42 into "0000042", so suffix "01" gives "000004201".
    return u"%1"_s.arg(digits, 7, 10, QLatin1Char('0')) + suffix;
}

MenuKeyUploadResult subUploadMenuKeysToClocks(state::AppContext& app,
                                              const ClockCommandRunner& runCommand) {
    // It reads the settings back into the clock table and runs a command per clock with events
    // turning between them: never inside another run or worker step, and one run throughout.
    if (app.runGate.refusesStart())
        return {};
    // The hold lasts to the end of the function, covering the re-read and every clock.
    const state::RunGate::Hold hold(app.runGate);
    settings::blnReadIniFiles(app);
    base::ProgressWindow& progress = app.progressWindow();
    // Taken after the re-read, so the loop covers the clock table just loaded.
    const qint32 clockCount = qint32(app.ClockTable.size());
    progress.subFormStartProgress(u"Setting Time Clock Keys"_s, u"Please wait...."_s, QString(),
                                  true, true, u"SMALL"_s);
    progress.subFormProgressUpdate(u"Setting Time Clock Keys"_s, u"Please wait...."_s, QString(),
                                   true, true, clockCount, 0);
    MenuKeyUploadResult result;
    for (qint32 index = 0; index < clockCount; ++index) {
        const model::ClockRecord& clock = app.ClockTable[size_t(index)];
        if (!clock.Enabled)
            continue;
        ++result.enabled;
        // Position in the whole table, disabled clocks included, so the bar moves by table
        // position.
        const qint32 visited = index + 1;
        progress.subFormProgressUpdate(u"Setting Time Clock Key"_s,
                                       u"Updating Time Clock ("_s + clock.ClockName +
                                           u").... Please wait"_s,
                                       QString(), true, true, clockCount, visited);
        // Cleared before each clock, so a cancel during one clock does not stop the next.
        app.flags.StopRequested = false;
        // A refused command skips the "done" update and is not counted as changed.
        if (!runCommand(qint16(index), model::Command::WriteMenuAccessKeys).accepted)
            continue;
        ++result.changed;
        progress.subFormProgressUpdate(
            u"Setting Time Clock Key"_s,
            u"%1 of %2Time Clocks.... done"_s.arg(visited).arg(clockCount), QString(), true, true,
            clockCount, visited);
    }
    progress.subFormCloseProgress();
    return result;
}

QString menuKeyUploadReport(const MenuKeyUploadResult& result, const QString& configKey,
                            const QString& bioKey) {
    return u"%1 of %2 Time Clock Menu Keys have successfully changed!\r\n"_s.arg(result.changed)
               .arg(result.enabled) +
           u"Configuration Menu Key: "_s + configKey + u"\r\nRegistration Menu Key: "_s + bioKey;
}

} // namespace kl::settings_tools
