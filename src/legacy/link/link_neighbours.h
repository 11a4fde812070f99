#pragma once

#include <QString>

#include "legacy/link/command_code.h"

namespace kl::app {
class ErrorReporter;
}

namespace kl::legacy::link {

// The daylight-saving season of a time zone as the time-zone table holds it: the first and
// the last day of the season as "dd-mmm-yyyy" texts.
struct ZoneSeason {
    bool HasDaylightSaving = false;
    QString DstStart;
    QString DstEnd;
};

// The exchange's view of the time-zone table.
class LinkTimeZones {
public:
    virtual ~LinkTimeZones() = default;

    // The season of the zone with `index`; `found` is false when no zone has that index.
    // False only after a failure the table has reported.
    virtual bool zoneSeason(qint16 index, bool& found, ZoneSeason& season) = 0;
};

// The cloud service client, for the job upload of a cloud clock.
class LinkCloudService {
public:
    virtual ~LinkCloudService() = default;

    // Runs `command` on the cloud; true when it succeeded, with a short account in `result`.
    virtual bool blnTempovantCloudAPI(CommandCode command, QString& result, QString& extra) = 0;
    // strCloudStatusText of the status code of the last cloud reply.
    virtual QString lastStatusText() = 0;
};

// Stand-ins until the time-zone table and the cloud client exist: every
// call is reported as work not done and fails.
class NotBuiltTimeZones final : public LinkTimeZones {
public:
    explicit NotBuiltTimeZones(app::ErrorReporter& reporter) : m_reporter(reporter) {}
    bool zoneSeason(qint16 index, bool& found, ZoneSeason& season) override;

private:
    app::ErrorReporter& m_reporter;
};

class NotBuiltCloudService final : public LinkCloudService {
public:
    explicit NotBuiltCloudService(app::ErrorReporter& reporter) : m_reporter(reporter) {}
    bool blnTempovantCloudAPI(CommandCode command, QString& result, QString& extra) override;
    QString lastStatusText() override;

private:
    app::ErrorReporter& m_reporter;
};

} // namespace kl::legacy::link
