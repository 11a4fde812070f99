#include "legacy/link/link_neighbours.h"

#include "app/error_reporter.h"

namespace kl::legacy::link {

namespace {

QString notBuiltText(const QString& procedure) {
    return procedure + QStringLiteral(" is not built yet");
}

// The procedure slot gets "()" appended, while the message uses the bare name.
void reportNotBuilt(app::ErrorReporter& reporter, const QString& module, const QString& procedure) {
    reporter.subReportError(false, module, procedure + QStringLiteral("()"), QString(), 0,
                            notBuiltText(procedure));
}

} // namespace

bool NotBuiltTimeZones::zoneSeason(qint16, bool& found, ZoneSeason&) {
    // Cleared before reporting, so a caller that reads `found` sees no zone.
    found = false;
    reportNotBuilt(m_reporter, QStringLiteral("basTimeZones"), QStringLiteral("TimeZoneTable"));
    return false;
}

bool NotBuiltCloudService::blnTempovantCloudAPI(CommandCode, QString&, QString&) {
    reportNotBuilt(m_reporter, QStringLiteral("basCloudAPI"),
                   QStringLiteral("blnTempovantCloudAPI"));
    return false;
}

QString NotBuiltCloudService::lastStatusText() {
    return notBuiltText(QStringLiteral("The cloud service client"));
}

} // namespace kl::legacy::link
