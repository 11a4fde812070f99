#pragma once

#include <QString>

#include "legacy/link/link_services.h"

namespace kl::app {
struct AppContext;
}

namespace kl::comms {

// The two files a command-line run leaves in the data folder for the program that started
// it: the result file CMD_STATUS.TXT, one comma-separated line per event of the run, and the
// run log KTRLNK.TMP, a plain list of notices that takes the name ERROR.TXT when the run
// ends. Every write opens and closes its file, so the calling program may read either file
// while the run goes on. Text is Latin-1, every line ends in CR LF, nothing is quoted.
class RunFiles final : public legacy::link::RunFileLines {
public:
    static constexpr QLatin1StringView RunLogName{"KTRLNK.TMP"};
    static constexpr QLatin1StringView FinishedRunLogName{"ERROR.TXT"};
    static constexpr QLatin1StringView StatusFileName{"CMD_STATUS.TXT"};
    static constexpr QLatin1StringView StatusHeader{
        "Date,Time,ClockID,ClockName,ClockNetwork,Message"};

    explicit RunFiles(app::AppContext& app) : m_app(app) {}

    // `name` in the data folder `folder`, joined with one "/" unless the folder ends in a
    // separator. An empty folder names no file at all (empty text): writes to it fail and are
    // reported, and nothing lands in the root folder.
    static QString runFilePath(const QString& folder, QLatin1StringView name);

    // Points RunLogPath and StatusFilePath at the data folder of the current settings.
    void setPaths();

    // Deletes the run log, ERROR.TXT and the result file; each on its own, a missing or
    // locked file passed over without a report.
    void subClearRunFiles();
    // Appends the six texts joined by "," as one line of the result file. A failure is
    // reported (module frmComms, no box) and the line is lost.
    void subWriteResultCsvLine(const QString& date, const QString& time, const QString& clockId,
                               const QString& clockName, const QString& connection,
                               const QString& message) override;
    // Appends `text` as one line of the run log; a failure is reported like the above.
    void subWriteRunLogLine(const QString& text) override;
    // Appends "Finished" to the run log and puts it in place of ERROR.TXT. An ERROR.TXT that
    // another program holds stays as it is, and the run log then keeps its name.
    void subFinishRunLog();

    // Writes the header line of the result file.
    void writeStatusHeader();
    // A result line about the run rather than a clock: now's date and time, three empty clock
    // fields and `message`.
    void writeRunLine(const QString& message);

private:
    bool appendLine(const QString& path, const QString& text, QString& failure);

    app::AppContext& m_app;
};

} // namespace kl::comms
