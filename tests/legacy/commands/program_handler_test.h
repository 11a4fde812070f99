#pragma once

#include "comms/link_program_views.h"
#include "handler_test_support.h"
#include "state/app_context.h"
#include "support/test_family_services.h"

namespace kl::test {

// The handlers behind the Details dispatch over the program's own data ports, for the cases
// that check what the handlers make of the program's files (upload files, template files, clock
// settings files): as HandlerTest, over the test's program state.
class ProgramHandlerTest : public ::testing::Test, public HandlerCalls {
protected:
    ProgramHandlerTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.flags.CommsBusy = true;
        readThrough(dispatch);
    }

    void writeData(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/" + name, bytes);
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    TestFamilyServices family{app};
    comms::LinkProgressLines progress{app};
    legacy::commands::DetailsDispatch dispatch{{family.services(), progress}};
};

} // namespace kl::test
