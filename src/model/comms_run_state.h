#pragma once

#include <QDateTime>
#include <QString>

#include "model/command_code.h"
#include "model/command_outcome.h"
#include "model/download_verdict.h"
#include "platform/clock.h"

namespace kl::model {

// The values through which the run starters, the clock loop and the per-clock dispatch pass a
// command run's state to each other, and where they keep what the commands learned of their
// clocks. One instance lives in the application context for the
// whole process; nothing guards it, because only the window's thread touches it (work handed
// to another thread takes copies), and the waits let timers and clicks change values between
// two steps of a run.
//
// CommsBusy, StopRequested and UnattendedMode live in RunFlags beside this record; the TCP
// assembler's RxState stays inside the reply assembler, its only reader and writer; the
// legacy link's requests and replies live in its exchange, and its template archive's place in
// legacy::link::ArchivePlace.
// Booleans start false, numbers 0 and texts empty unless a start value is written here.
struct CommsRunState {
    // Run control.
    bool ContinueRun = false;
    bool RecordsFileMode = false;
    // The repeat schedule runs the command: a long upload goes one part a visit, so that the
    // other clocks are served between its parts.
    bool UploadInParts = false;
    model::CommandCode CurrentCommand = model::Command::Poll;
    QString CurrentPayload;
    // The lines of the upload payload that the clock of the legacy exchange under way has
    // accepted so far, counted from its start.
    qint64 UploadLinesAccepted = 0;
    QString CommandLineCommandName;
    QString StatusFilePath;
    QString RunLogPath;
    qint32 SelectedEmployeeIndex = 0;

    // The clock being served.
    qint32 ExportClockIndex = 0;
    qint32 CurrentClockIndex = 0;
    // Site and clock number as stored, joined by "."; every message line about the clock
    // starts "Clock # " and this label (base::clockMessage).
    QString ClockLabel;
    // The latest command's outcome, kept by the per-clock dispatch for the command line and
    // the scripts; the program's own callers read the outcome returned to them.
    bool LastResultOk = false;
    // 1 when the clock accepted the command, 0 when it refused.
    qint16 CommandSucceeded = 0;
    // The clocks of this run that did not carry the command out (failed, or not sent to after
    // an earlier clock ended the run), each as its label and reason ("1.4: Timed Out"). A
    // clock whose family does not take the command, or that had nothing to send, is not one.
    QStringList ClocksNotCarriedOut;
    // The clocks of this run whose download did its work but failed on the program's own files
    // (DownloadVerdict::doneButOwnFilesFailed), each as its label and reason.
    QStringList ClocksDoneButFailed;
    // The clockings this run's downloads kept out of the payroll file, in
    // Rejected_Transactions.txt.
    qsizetype ClockingsKeptAside = 0;
    // The records this run's downloads left on their clocks, which no clear can take: someone
    // must remove them there (the reject file has held each since the download that first met
    // it).
    qsizetype ClockingsLeftOnDevice = 0;
    // The clockings this run's downloads saved in some payroll files that another refused,
    // file by file; also in Rejected_Transactions.txt.
    QList<DestinationRefusal> PayrollFileRefusals;
    // The payroll files this run's downloads could not open, whose lines went to a numbered
    // alternate that a program reading the payroll file alone does not see.
    QList<AlternateDestination> PayrollFilesInAlternates;
    // The clockings this run's downloads left out because a clock's pending record holds them
    // as saved before, for the run's summary.
    qsizetype ClockingsLeftOutInRun = 0;

    // What the clocks said of themselves.
    QString RunErrorList;
    bool RunErrorFlag = false;
    bool AlarmMainsFail = false;
    QString ClockReplyText;
    QString TestSerialNumber;
    QString TestFirmwareVersion;
    // The clock test's other identity values, beside the two above: the dealer or client name
    // that prefixes the firmware version, and the MAC address.
    QString TestClientName;
    QString TestMacAddress;
    // The device key a face terminal last gave to "read device key", which the clock window's
    // serial-number button takes.
    QString FaceDeviceKey;

    // Clocking downloads; the blocks, counts and end transaction of a download are its
    // exchange's own.
    QDateTime ResyncHoldTime = platform::Clock::nowUtc();

    // Biometric templates. Whether a clock asks for a user's templates or has just registered
    // one is its poll's answer, which reaches the schedule in the poll's outcome alone.
    qint32 TemplateUserId = 0;
    QString TemplateType;
    qint16 TemplateCount = 0;
    qint16 TemplateIndex = 0;
    qint16 TemplateAvailable = 0;
    bool BioUploadFailed = false;

    // Set by the clock service tools before they run their commands.
    // The new site and clock number of a site-and-clock change, four digits each.
    QString NewSiteClock;
    // The site and clock number, four digits each, that the clock answers to until the change
    // takes: a change on a serial line goes there, as a broadcast would renumber every clock
    // on the line. Empty: the clock's numbers as the clock table holds them.
    QString SiteClockBeforeChange;
    // True while a firmware upload is under way; its first notice says so to the clock.
    bool FirmwareUploadStart = false;
};

} // namespace kl::model
