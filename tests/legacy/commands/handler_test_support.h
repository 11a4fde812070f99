#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <QDir>

#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/details_table.h"
#include "support/pinned_clock.h"
#include "support/qt_text_printers.h"
#include "support/recording_link_progress.h"
#include "support/scripted_dialogs.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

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

// One command's payload and replies through the Details dispatch, for clock "1.1", read as the
// exchange reads them: what each reply's handler made of it goes into the command's outcome.
class HandlerCalls {
public:
    // The command's payload as the engine builds it, from `inputs`; what the builder learned
    // is left in `learned`.
    QString payload(model::CommandCode command, bool* endsRun = nullptr) {
        return m_dispatch->strGetExtraDetails(command, inputs, ClockLabel, learned, endsRun);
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
        last = m_dispatch->readReply({inHand, requestCode, inserted, text}, transfer, archive);
        outcome.learned.add(last.learned);
        legacy::link::applyVerdict(outcome, last.verdict);
        return last.text;
    }

    static constexpr const char* ClockLabel = "1.1";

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

protected:
    void readThrough(legacy::commands::DetailsDispatch& dispatch) { m_dispatch = &dispatch; }

private:
    legacy::commands::DetailsDispatch* m_dispatch = nullptr;
};

// The handlers behind the Details dispatch over fakes of what the program lends them: settings
// and the program's data of the test's own, an audit log and scripted boxes in a program folder
// of its own, whose "data" folder is export destination 0; the clock's reply says it is
// 0001.0002.
class HandlerTest : public ::testing::Test, public HandlerCalls {
protected:
    HandlerTest() {
        QDir().mkpath(folder.filePath("data"));
        services.settings.ClockImportExportDir[0] = folder.filePath("data");
        services.settings.AuditLogEnabled = true;
        services.settings.LogGeneralErrors = true;
        services.flags.CommsBusy = true;
        readThrough(dispatch);
    }

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    ScriptedDialogs dialogs;
    StandaloneFamilyServices services;
    RecordingLinkProgress progress;
    legacy::commands::DetailsDispatch dispatch{{services.services(), progress}};
};

} // namespace kl::test
