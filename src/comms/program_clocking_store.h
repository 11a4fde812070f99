#pragma once

#include "device_common/clocking_store.h"

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// The program's clocking store: the export writer, the archive and the reject file as the
// settings name them, failures reported as the writers report them.
class ProgramClockingStore final : public device_common::ClockingStore {
public:
    explicit ProgramClockingStore(state::AppContext& app) : m_app(app) {}

    platform::journal::AppendJournal journal() override;
    exporting::ClockingSaveResult save(const exporting::ClockingText& text,
                                       platform::journal::AppendTransaction& unit, bool archive,
                                       const exporting::AfterExport& afterExport) override;
    bool rejectFilePath(QString& path, QString& failure) override;
    QString namingOwnHolder(const QString& path, const QString& failure) override;
    bool trapped(const QString& procedure, const std::function<bool()>& write) override;

private:
    state::AppContext& m_app;
};

} // namespace kl::comms
