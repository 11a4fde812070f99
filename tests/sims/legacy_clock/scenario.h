#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "template_store.h"

namespace kl::sims::legacy_clock {

// How the clock answers one request. Without a payload the clock's own behaviour gives it
// (clockings in blocks, the poll, set time; "ACK" for everything else).
struct ReplyStep {
    std::optional<QByteArray> payload;
    bool silent = false;          // no answer at all
    bool holdsNothing = false;    // a download answered as by a clock holding no clockings
    QList<qsizetype> leavesOut;   // places (from 0) of held clockings a download leaves out
    bool close = false;           // TCP: close the connection without answering
    bool closeAfterReply = false; // TCP: close the connection right after the reply
    bool reset = false;           // TCP: reset the connection (RST) without answering
    bool badCrc = false;
    bool wrongSequence = false; // answer with the digit after the request's sequence digit
    bool noEtx = false;
    std::optional<char> echo; // echo character at position 18 instead of the clock's own
    // The site and clock number the reply names instead of the ones asked for.
    std::optional<QByteArray> site;
    std::optional<QByteArray> clock;
    int repeat = 1;          // the payload this many times over (for huge replies)
    bool duplicate = false;  // the reply frame twice, back to back in one write
    bool staleFirst = false; // ahead of the reply, in the same write, a reply to the request
                             // before (the digit before the request's sequence digit)
    QList<int> split;        // sizes of the leading pieces; the rest goes as the last piece
    std::chrono::milliseconds delay{0};     // before the first piece
    std::chrono::milliseconds splitGap{50}; // between pieces
    int times = 1;                          // requests this step answers before the next one
};

struct Scenario {
    // The clock's own numbers, used in replies to requests for all sites or clocks ("****")
    // and to broadcasts ("9999").
    QByteArray site = "0001";
    QByteArray clock = "0001";
    // Scripted answers per request code (upper case), taken in order; the last one stays.
    std::map<QByteArray, std::vector<ReplyStep>> replies;
    // The answer to every code without a script.
    ReplyStep otherCodes;
    // Clockings the clock holds, one transaction line each (without line end).
    QList<QByteArray> clockings;
    int clockingsPerBlock = 10;
    // What ends each clocking line in the clock's blocks: CR LF, or as a faulty clock has it, a
    // bare LF or nothing.
    QByteArray lineEnd = "\r\n";
    // A faulty clock never sends EOT: after its last clocking it starts over with its first.
    bool neverEnds = false;
    // A faulty clock answers every request for its clockings with one empty line and never
    // sends EOT.
    bool emptyBlocks = false;
    // A faulty clock answers this many requests for its clockings with one empty line before
    // each of its blocks.
    int emptyBlocksBefore = 0;
    // A faulty clock makes up a clocking in every n-th of its blocks (0: none): a line it never
    // sent before, after the block's own clockings, which it does not hold afterwards.
    int newClockingEvery = 0;
    // The clock's settings as "Read TimeClock Settings" sends them; a settings write replaces
    // them with its data.
    QByteArray settings;
    TemplateMemory templates;
};

// Reads a scenario from its JSON text (README.md describes the members). False with a reason
// when the text is not a scenario.
bool parseScenario(const QByteArray& json, Scenario& scenario, QString& error);

} // namespace kl::sims::legacy_clock
