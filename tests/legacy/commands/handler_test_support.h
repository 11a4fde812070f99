#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <QDir>

#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/details_table.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/qt_text_printers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_handler_context.h"

namespace kl::test {

// A reply as the handlers receive it, the frame without SOH and EOT: the host's address, the
// clock's site and clock number, echo character and sequence digit, STX, the payload, ETX and
// four checksum digits (the handlers never check them).
inline QByteArray clockReply(const QByteArray& payload, const QByteArray& site = "0001",
                             const QByteArray& clock = "0002") {
    return "00019999" + site + clock + "A1\x02" + payload +
           "\x03"
           "1234";
}

// The handlers behind the Details dispatch, for clock "1.1", with an audit log and scripted
// boxes in a program folder of their own, whose "data" folder is export destination 0; the
// clock's reply says it is 0001.0002.
class HandlerTest : public ::testing::Test {
protected:
    HandlerTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        link.ClockLabel = "1.1";
        app.flags.CommsBusy = true;
    }

    // The command's payload as the engine builds it, from the session's inputs; what the
    // builder learned is left in the session's `learned`.
    QString payload(model::CommandCode command, bool* endsRun = nullptr) {
        model::ClockFindings learned;
        return dispatch.strGetExtraDetails(command, command_run::CommandInputs(link.inputs),
                                           learned, endsRun);
    }
    QString reply(model::CommandCode command, const QByteArray& payload) {
        QByteArray text = clockReply(payload);
        return dispatch.strFormatIncomingDetails(command, text, session);
    }
    QString rawReply(model::CommandCode command, QByteArray text) {
        return dispatch.strFormatIncomingDetails(command, text, session);
    }
    void writeData(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/" + name, bytes);
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    // The session of the exchange the replies come in.
    legacy::link::ExchangeSession session;
    TestHandlerContext handlerContext{app};
    // The link session the handlers work on: what was set for the command (inputs), what its
    // replies learned (learned) and the request's own fields.
    legacy::link::LinkSession& link = handlerContext.link();
    legacy::commands::DetailsDispatch dispatch{handlerContext.context()};
};

} // namespace kl::test
