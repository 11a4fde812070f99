#pragma once

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/journal/append_transaction.h"

// The lines a save went on without, kept for the files of a group the system refused (an archive
// folder), until a later save adds them. Only AppendTransaction uses it.
namespace kl::platform::journal {

// Where the lines wait, beside the journal at `journalPath`: "<name>-archive-copies.waiting", in
// the journal's own form, each save's lines a part of checked records with its commit line, each
// record naming the file and the place the lines were to have in it.
QString lackingPath(const QString& journalPath);
// Adds `lines` to what waits, on the disk; the size what waits had before them, or -1, with
// `failure` set, when they could not be kept.
qint64 keepLacking(const QString& journalPath, const std::vector<PlacedLines>& lines,
                   QString& failure);
// Takes back what was kept from `size` on: the save that kept it was undone, and the clock keeps
// those lines for the next download.
void takeBackLacking(const QString& journalPath, qint64 size);
// Appends what waits to its files as one unit, which a crash leaves whole or undone, and lets
// it go; when nothing waits, or this process tried or kept lines less than a minute ago, does
// nothing. What the user must hear: the lines added, or each
// folder's lines that still wait, where, and why; empty when nothing waited.
QString addLacking(const AppendJournal& journal);

} // namespace kl::platform::journal
