#include "app/help_topics.h"

#include "platform/help_viewer.h"
#include "state/app_context.h"

namespace kl::app {

void subShowHelpTopic(AppContext& app, int topic) {
    QString error;
    if (!platform::openHelpTopic(app.HelpFilePath, topic, error))
        app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                    QStringLiteral("subShowHelpTopic(%1)").arg(topic), QString(), 0,
                                    error);
}

} // namespace kl::app
