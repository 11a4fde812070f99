#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "external_db/clocking_readers.h"

namespace kl::app {
struct AppContext;
}

namespace kl::extdb {

// The work file: the queue file under its hand-over name, in the program folder.
QString workFilePath();
// The PeopleSoft reader's saved rows, in the program folder.
QString savedRowsPath();

// Takes the next queue file over as the work file: DB_Transactions1.txt, 2.txt and on in
// number order, then DB_Transactions.txt. Nothing is renamed while a work file exists, and a
// rename never replaces a file. True when a file was taken over.
bool subRenameTransactionFile();

// Replaces the work file with `lines`, ended by CR LF, so that a crash leaves either the old
// file or the new one. False with `failure` when it was not replaced.
bool rewriteWorkFile(const QStringList& lines, QString& failure);

// Appends `lines` to the data folder's reject file, each with its reason, and makes them
// durable. False with `failure` set when they could not all be kept.
bool keepRefusedLines(app::AppContext& app, const std::vector<RefusedLine>& lines,
                      QString& failure);

} // namespace kl::extdb
