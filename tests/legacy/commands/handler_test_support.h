#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <QDir>

#include "comms/link_program_views.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/details_table.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/qt_text_printers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"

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

// The handlers behind the Details dispatch, for clock "1.1", over the program's data ports (the
// handlers' cases read and write its files), with an audit log and scripted boxes in a program
// folder of their own, whose "data" folder is export destination 0; the clock's reply says it
// is 0001.0002. Each reply is read as the exchange reads it: what its handler made of it goes
// into the command's outcome.
class HandlerTest : public ::testing::Test {
protected:
    HandlerTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.flags.CommsBusy = true;
    }

    // The command's payload as the engine builds it, from `inputs`; what the builder learned
    // is left in `learned`.
    QString payload(model::CommandCode command, bool* endsRun = nullptr) {
        return dispatch.strGetExtraDetails(command, inputs, ClockLabel, learned, endsRun);
    }
    // The line of the reply with `payload` to `command`'s request `requestCode`.
    QString reply(model::CommandCode command, const QByteArray& payload) {
        return rawReply(command, clockReply(payload));
    }
    QString rawReply(model::CommandCode command, const QByteArray& text) {
        legacy::link::CommandInHand inHand;
        inHand.command = command;
        inHand.clockLabel = ClockLabel;
        inHand.inputs = inputs;
        last = dispatch.readReply({inHand, requestCode, inserted, text}, transfer, archive);
        legacy::link::addFindings(outcome.learned, last.learned);
        legacy::link::applyVerdict(outcome, last.verdict);
        return last.text;
    }
    void writeData(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/" + name, bytes);
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    static constexpr const char* ClockLabel = "1.1";

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    TestFamilyServices family{app};
    comms::LinkProgressLines progress{app};
    legacy::commands::DetailsDispatch dispatch{{family.services(), progress}};

    // What the program set for the command.
    command_run::CommandInputs inputs;
    // The request the replies answer, and the request put ahead of the command they answer.
    QString requestCode;
    legacy::link::InsertedRequest inserted = legacy::link::InsertedRequest::None;
    // What the exchange's transfer received, and where the template archive stands.
    legacy::link::IncomingTransfer transfer;
    legacy::link::ArchivePlace archive;
    // The command's outcome as the exchange keeps it, and what its replies learned of the clock.
    model::CommandOutcome outcome;
    model::ClockFindings& learned = outcome.learned;
    // What the handler made of the latest reply.
    legacy::link::ReplyReading last;
};

} // namespace kl::test
