#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "devices/r7/r7_request.h"
#include "model/download_verdict.h"

namespace kl::device_common {
class ClockingStore;
}
namespace kl::devices::r7 {

// One clocking of a page, as the clock sent it.
struct R7Clocking {
    QString Id;
    QString Direction;
    QString CardId;
    QString DateTime;
    QString Levels[4];
    // How the pending record knows the clocking, and how versions before this one knew it where
    // they did otherwise (device_common::SinkRecord's identity, formerIdentity and
    // earlierIdentity).
    QString Identity = {};
    QString FormerIdentity = {};
    QString EarlierIdentity = {};
    // Why the clocking goes to the reject file rather than to payroll; empty when it goes to
    // payroll.
    QString RejectReason = {};
    // How a clear names the clocking: its ID as a JSON text, an ID that cannot be read as the
    // clock sent it named as the clock wrote it. Empty when nothing can name it (no ID, an
    // empty one, an ID with bytes that are not UTF-8, which no JSON body holds, an element
    // that is no object): such a clocking stays on the clock.
    QByteArray DeleteName = {};
    // Its place among the clockings of its page alike in every field, its ID among them
    // (device_common::RecordsAlike): 1 for the first, the one the clock counts.
    quint32 PlaceInPage = 1;
};

// The export line of `clocking` for the clock at `clockAddress` ("0001.0002"): eleven fields,
// without a line end, the levels in fields 7 to 10, or 6 to 9 with legacy job costing. The
// date and time are taken over as "dd/mm/yyyy" and "hh:mm:ss", without any time-zone
// conversion. A comma, CR or LF inside a clock's text stands as exporting::FieldSubstitute, so
// the line keeps its fields and the export keeps it in its reject file rather than write a
// value altered.
QString r7ClockingLine(const QString& clockAddress, const R7Clocking& clocking,
                       bool legacyJobCosting);

// What a clocking download came to, for the command's outcome.
struct R7Download {
    std::optional<model::DownloadVerdict> verdict;
    // Clockings the download met whose ID no clear can name: the clock holds them all still.
    qsizetype unnamedLeft = 0;
};

// Downloads the clock's clockings page by page (Settings.PaginationSize a page) through the
// clocking sink: each page is saved before the next is asked for and, with `clear`, deleted on
// the clock once saved, whatever STOP says meanwhile (STOP ends the download between pages).
// A clocking the clock serves again after a clear whose answer was lost is deleted again, not
// saved twice. A clock that answers its deletes and keeps the clockings lists them again at the
// head of its list: the pages behind them are asked for by number, so each clocking it holds is
// saved once, and the download that reaches the end of the list ends as one that did not clear
// the clock (device_common::KeptWhatItCleared). True, with "Download Complete", only after the
// clock said nothing is left (410) or sent an empty page; every failure ends the download with
// False and its reason, keeping on the clock what was not saved and cleared. The poll read first
// gives the clock's count: a clock still serving after that count and one more page, one claiming
// more than a download takes, or one still serving at the download's own ceiling ends the download
// so. What it came to goes in `download`.
bool blnR7GetClockingsWithClear(device_common::ClockingStore& clockings, R7Call& call, QString& url,
                                bool clear, R7Download& download);

// DELETE /API/Clockings naming the clockings by `idTexts`, each ID's JSON text (a JSON string,
// R7Clocking::DeleteName). True when the clock answered, whatever the status; on 200 the result
// text becomes "Cleared (<count>) clockings OK ". Otherwise `notCleared` says why, in the words
// of the clock's other requests (its refusal with its status, or why no answer came).
bool blnR7DeleteClockings(R7Call& call, const QList<QByteArray>& idTexts, QString& notCleared);

// How many clockings whose ID no clear can name the clock holds, for the run's results.
QString unnamedLeftText(qsizetype count);

} // namespace kl::devices::r7
