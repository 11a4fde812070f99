#pragma once

#include <QString>

namespace kl::app {
struct AppContext;
}

namespace kl::legacy::commands {

// Where a clocking download hands the clockings it collected (CR LF separated transaction
// lines): first the export writer, then, once that has succeeded, the archive writer. The
// clock is told it may clear its clockings only after both.
class ClockingWriters {
public:
    virtual ~ClockingWriters() = default;

    // The integration queue and the payroll export files; true when the clockings are safe.
    virtual bool blnWritePacketToEmpRecsFile(app::AppContext& app, const QString& text) = 0;
    // The dated archive copies; true when every configured copy was written.
    virtual bool blnWritePacketToArchiveFile(app::AppContext& app, const QString& text) = 0;
};

// The clocking export subsystem's writers.
class ExportClockingWriters final : public ClockingWriters {
public:
    bool blnWritePacketToEmpRecsFile(app::AppContext& app, const QString& text) override;
    bool blnWritePacketToArchiveFile(app::AppContext& app, const QString& text) override;
};

// Stands in until the program wires the export writers: every write is reported as not done
// and fails, so no download is ever confirmed to a clock.
class NotBuiltClockingWriters final : public ClockingWriters {
public:
    bool blnWritePacketToEmpRecsFile(app::AppContext& app, const QString& text) override;
    bool blnWritePacketToArchiveFile(app::AppContext& app, const QString& text) override;
};

} // namespace kl::legacy::commands
