#include "export/export_writer.h"

#include <exception>

#include <QFileInfo>

#include "app/app_context.h"
#include "export/adp_layout.h"
#include "export/destination_file.h"
#include "export/export_formats.h"
#include "export/slot_context.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

namespace kl::exporting {

namespace {

const QString Module = QStringLiteral("basThisApp");
const QString Procedure = QStringLiteral("blnWritePacketToEmpRecsFile()");

const settings::ClockRecord NoClock;

AdpSlotSettings adpSettingsOf(const settings::SettingsRecord& settings, int slot) {
    return {settings.ServerID[slot],    settings.ClientID[slot],     settings.ClientName[slot],
            settings.ContactName[slot], settings.ContactPhone[slot], settings.ContactEmail[slot],
            settings.ADPTestMode[slot]};
}

// One call of the writer: the text as Latin-1 bytes and the services, shared by its steps.
class ExportRun {
public:
    ExportRun(app::AppContext& app, const ExportServices& services, const ClockingText& text)
        : m_app(app), m_services(services), m_text(text), m_body(m_text.byteCount() * 5 / 4) {}

    bool run();

private:
    bool writeQueue();
    bool writeSlot(int slot);
    bool appendTo(const QString& path, QByteArrayView bytes);
    bool fail(const RuntimeFailure& failure);

    app::AppContext& m_app;
    const ExportServices& m_services;
    const ClockingText& m_text;
    // The records of the destination being written; reused, so the memory is touched once.
    RecordBuffer m_body;
};

bool ExportRun::run() {
    const settings::SettingsRecord& settings = m_app.settings;
    bool configured = false;
    if (isQueueWritten(m_services.integration)) {
        configured = true;
        if (!writeQueue())
            return false;
    }
    for (int slot = 0; slot < settings::ExportSlotCount; ++slot) {
        if (settings.TransFileFormat[slot] == SlotNotUsed ||
            settings.ClockImportExportDir[slot].isEmpty())
            continue;
        configured = true;
        if (!writeSlot(slot))
            return false;
    }
    return configured;
}

bool ExportRun::writeQueue() {
    const QString& mode = m_services.integration.ConnectionType;
    LayoutContext context(m_app.log);
    const settings::ClockRecord* clock = &NoClock;
    if (queueNeedsClockRecord(mode) && !exportClock(m_app, clock, context.failure))
        return fail(context.failure);
    prepareQueueIdentity(mode, *clock, context);

    QString name;
    QString path;
    switch (findFreeName(
        m_app, platform::programFolder(), [&](int counter) { return queueFileName(mode, counter); },
        false, name, path)) {
    case FreeNameResult::LockedOut:
        return false;
    case FreeNameResult::Exhausted:
        return fail({PathFileAccessError, QStringLiteral("Every numbered alternate of the "
                                                         "queue file %1 is in use")
                                              .arg(queueFileName(mode, 0))});
    case FreeNameResult::Found:
        break;
    }
    RecordBuffer& body = m_body;
    body.clear();
    qsizetype written = 0;
    layOutText(m_text, queueLine, context, UnreadableLine::StopsWriter, body, written);
    return appendTo(path, body.bytes());
}

bool ExportRun::writeSlot(int slot) {
    const settings::SettingsRecord& settings = m_app.settings;
    const ExportFormat& format = exportFormatOf(settings.TransFileFormat[slot]);
    const QString& folder = settings.ClockImportExportDir[slot];
    if (!QFileInfo(folder).isDir())
        return fail({PathNotFound, QStringLiteral("The folder of export slot %1 does not exist: %2")
                                       .arg(slot)
                                       .arg(folder)});

    LayoutContext context(m_app.log);
    RiteqEmployeeTable employeeTable;
    if (!prepareSlotContext(m_app, m_services.employees, format, slot, m_text, employeeTable,
                            context))
        return fail(context.failure);

    const AdpSlotSettings adp = adpSettingsOf(settings, slot);
    const auto formName = [&](int counter) {
        if (format.isAdp)
            return adpFileNameWithWait(adp, folder, counter, context.fileTime);
        return numberedName(format.exportName.form(platform::Clock::now()), counter);
    };
    QString name;
    QString path;
    switch (findFreeName(m_app, folder, formName, format.isAdp, name, path)) {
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
    if (format.isAdp) {
        QByteArray header;
        if (!adpHeaderRecord(adp, name, context.fileTime, header, context.failure))
            return fail(context.failure);
        body += header;
        body += "\r\n";
    } else if (!format.exportFirstLine.isEmpty() && !QFileInfo::exists(path)) {
        body += QByteArrayView(format.exportFirstLine.data(), format.exportFirstLine.size());
        body += "\r\n";
    }
    qsizetype written = 0;
    if (!layOutText(m_text, format.exportLayout, context, UnreadableLine::StopsWriter, body,
                    written))
        return fail(context.failure);
    if (format.isAdp) {
        body += adpTrailerRecord(written);
        body += "\r\n";
    }
    return appendTo(path, body.bytes());
}

bool ExportRun::appendTo(const QString& path, QByteArrayView bytes) {
    QString failure;
    if (!appendAndFlush(path, bytes, failure))
        return fail({PathFileAccessError, failure});
    return true;
}

bool ExportRun::fail(const RuntimeFailure& failure) {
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

bool blnWritePacketToEmpRecsFile(app::AppContext& app, const ExportServices& services,
                                 const QString& text) {
    return trapped(app,
                   [&] { return blnWritePacketToEmpRecsFile(app, services, ClockingText(text)); });
}

bool blnWritePacketToEmpRecsFile(app::AppContext& app, const ExportServices& services,
                                 const ClockingText& text) {
    if (text.isEmpty() && !app.settings.CreateZeoLengthExportsEnabled)
        return true;
    return trapped(app, [&] { return ExportRun(app, services, text).run(); });
}

} // namespace kl::exporting
