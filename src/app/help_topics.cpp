/*
 * Maps help topic numbers to user-guide pages and opens them. helpPageOf scans the Pages table for
 * the topic and prefers a row bound to the asking window. subShowHelpTopic joins that page to the
 * help folder and hands it to the platform help viewer. It reports a failure through the app's
 * reporter.
 */
#include "app/help_topics.h"

#include <array>

#include <QDir>

#include "platform/help_viewer.h"
#include "state/app_context.h"

namespace kl::app {

namespace {

using namespace Qt::StringLiterals;
namespace Topic = HtmlHelpContexts;

// An empty window matches only a caller that passes an empty window name. Otherwise such a row is
// just the fallback for its topic.
struct HelpPage {
    int topic;
    QLatin1StringView window;
    QLatin1StringView page;
};

const QLatin1StringView ContentsPage = "index.html"_L1;

// Topic numbers to pages. A row with a window name serves only that window, so the windows
// that share a number keep their own pages; the first row of a number serves any other.
const std::array<HelpPage, 17> Pages = {{
    {Topic::frmComms, "frmComms"_L1, "dashboard.html"_L1},
    {Topic::frmRegionSettings, "frmRegionSettings"_L1, "region-mapping.html"_L1},
    {Topic::frmTemplateSettings, "frmTemplateSettings"_L1, "template-file.html"_L1},
    {Topic::frmEmployees, "frmEmployees"_L1, "users.html"_L1},
    {Topic::frmFactory, "frmFactory"_L1, "factory-settings.html"_L1},
    {Topic::frmApplicationSettingsTab0, {}, "application-settings-files.html"_L1},
    {Topic::frmApplicationSettingsTab1, {}, "application-settings-network.html"_L1},
    {Topic::frmApplicationSettingsTab2, {}, "application-settings-commands.html"_L1},
    {Topic::frmApplicationSettingsTab4, {}, "application-settings-database.html"_L1},
    {Topic::frmApplicationSettingsOthersTab, {}, "application-settings-others.html"_L1},
    {Topic::frmEventNoticeSettings, {}, "event-notification.html"_L1},
    {Topic::frmRepeatSettings, {}, "repeat-mode.html"_L1},
    {Topic::frmMaintenance, {}, "settings.html"_L1},
    {Topic::frmTimeZoneSettings, {}, "time-zones.html"_L1},
    {Topic::frmTimeClockSettings, {}, "time-clocks.html"_L1},
    {Topic::frmLogSettings, {}, "audit-logs.html"_L1},
    {Topic::frmWizard, "frmWizard"_L1, "setup-wizard.html"_L1},
}};

} // namespace

QString helpPageOf(int topic, const QString& windowName) {
    const HelpPage* anyWindow = nullptr;
    // Trace: topic 1600 from frmTemplateSettings passes the frmComms row, keeping it as the
    // fallback, skips frmRegionSettings and returns template-file.html. From any other window it
    // returns dashboard.html.
    for (const HelpPage& row : Pages) {
        if (row.topic != topic)
            continue;
        if (row.window == windowName)
            return row.page;
        if (!anyWindow)
            anyWindow = &row;
    }
    // A topic with no row in the table opens the contents page, index.html.
    return anyWindow ? QString(anyWindow->page) : QString(ContentsPage);
}

void subShowHelpTopic(state::AppContext& app, int topic, const QString& windowName) {
    QString error;
    // The page file is not checked for existence here, so a missing page shows up only as the
    // viewer's error.
    const QString page = QDir(app.HelpFilePath).filePath(helpPageOf(topic, windowName));
    // The report gives the location as subShowHelpTopic(N) with the topic number and carries the
    // viewer's error text.
    if (!platform::showHelpPage(page, error))
        app.reporter.subReportError(false, u"basThisApp"_s, u"subShowHelpTopic(%1)"_s.arg(topic),
                                    QString(), 0, error);
}

} // namespace kl::app
