#include "export/archive_writer.h"

#include <exception>

#include <QFileInfo>

#include "app/app_context.h"
#include "app/file_helpers.h"
#include "export/destination_file.h"
#include "export/export_formats.h"
#include "export/slot_context.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

namespace kl::exporting {

namespace {

const QString Module = QStringLiteral("basThisApp");
const QString Procedure = QStringLiteral("blnWritePacketToArchiveFile");
const QString ArchiveFolder = QStringLiteral("Archive");

QString slotArchiveFolder(int slot) {
    const QString leaf =
        slot == 0 ? QStringLiteral("Primary") : QStringLiteral("Alternate") + QString::number(slot);
    return app::strFileAppendName(platform::programPath(ArchiveFolder), QStringLiteral("/"), leaf);
}

class ArchiveRun {
public:
    ArchiveRun(app::AppContext& app, const ExportServices& services, const ClockingText& text)
        : m_app(app), m_services(services), m_text(text), m_body(m_text.byteCount() * 5 / 4) {}

    bool run();

private:
    bool archiveSlot(int slot);
    bool fail(const RuntimeFailure& failure);

    app::AppContext& m_app;
    const ExportServices& m_services;
    const ClockingText& m_text;
    // The records of the destination being written; reused, so the memory is touched once.
    RecordBuffer m_body;
};

bool ArchiveRun::run() {
    QString failure;
    if (!app::subCreateFolder(platform::programPath(ArchiveFolder), failure))
        return fail({PathFileAccessError, failure});
    const settings::SettingsRecord& settings = m_app.settings;
    for (int slot = 0; slot < settings::ExportSlotCount; ++slot) {
        if (settings.TransFileFormat[slot] == SlotNotUsed ||
            settings.ClockImportExportDir[slot].isEmpty())
            continue;
        if (!archiveSlot(slot))
            return false;
    }
    return true;
}

bool ArchiveRun::archiveSlot(int slot) {
    const ExportFormat& format = exportFormatOf(m_app.settings.TransFileFormat[slot]);
    const QString folder = slotArchiveFolder(slot);
    QString name = format.archiveName.form(platform::Clock::now());
    bool folderReady = false;
    subFileArchive(m_app, name, folder, name, folderReady);

    LayoutContext context(m_app.log);
    RiteqEmployeeTable employeeTable;
    if (!prepareSlotContext(m_app, m_services.employees, format, slot, m_text, employeeTable,
                            context))
        return fail(context.failure);

    // Each retry numbers the name of the attempt before, so the numbers add up.
    const auto formName = [&name](int counter) {
        name = numberedName(name, counter);
        return name;
    };
    QString chosen;
    QString path;
    switch (findFreeName(m_app, folder, formName, false, chosen, path)) {
    case FreeNameResult::LockedOut:
        return false;
    case FreeNameResult::Exhausted:
        return fail({PathFileAccessError,
                     QStringLiteral("Every numbered alternate of %1 is in use").arg(path)});
    case FreeNameResult::Found:
        break;
    }

    RecordBuffer& body = m_body;
    body.clear();
    if (!format.archiveFirstLine.isEmpty() && !QFileInfo::exists(path)) {
        body += QByteArrayView(format.archiveFirstLine.data(), format.archiveFirstLine.size());
        body += "\r\n";
    }
    qsizetype written = 0;
    layOutText(m_text, format.archiveLayout, context, UnreadableLine::SkippedAndLogged, body,
               written);
    QString failure;
    if (!appendAndFlush(path, body.bytes(), failure))
        return fail({PathFileAccessError, failure});
    return true;
}

bool ArchiveRun::fail(const RuntimeFailure& failure) {
    m_app.reporter.subReportError(false, Module, Procedure, {}, failure.number,
                                  failure.description);
    return false;
}

// Runs `write`; a library exception (such as memory running out for a huge backlog) is
// reported as a run-time failure instead of leaving the writer.
template <typename Write> bool trapped(app::AppContext& app, Write&& write) {
    try {
        return write();
    } catch (const std::exception& error) {
        app.reporter.subReportError(false, Module, Procedure, {}, 0,
                                    QString::fromLocal8Bit(error.what()));
        return false;
    }
}

} // namespace

bool blnWritePacketToArchiveFile(app::AppContext& app, const ExportServices& services,
                                 const QString& text) {
    return trapped(app,
                   [&] { return blnWritePacketToArchiveFile(app, services, ClockingText(text)); });
}

bool blnWritePacketToArchiveFile(app::AppContext& app, const ExportServices& services,
                                 const ClockingText& text) {
    if (text.isEmpty() && !app.settings.CreateZeoLengthExportsEnabled)
        return true;
    return trapped(app, [&] { return ArchiveRun(app, services, text).run(); });
}

void subFileArchive(app::AppContext& app, const QString& fileName, const QString& folder,
                    const QString& targetName, bool& done) {
    done = false;
    QString failure;
    if (!app::subCreateFolder(folder, failure)) {
        app.reporter.subReportError(
            false, Module,
            QStringLiteral("subFileArchive(%1, %2, %3)").arg(fileName, folder, targetName), {},
            PathFileAccessError, failure);
        return;
    }
    app.log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix,
                        QStringLiteral("strTarget: ") +
                            app::strFileAppendName(folder, QStringLiteral("/"), targetName));
    done = true;
}

} // namespace kl::exporting
