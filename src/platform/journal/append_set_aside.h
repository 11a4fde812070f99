#pragma once

#include <QStringList>

#include "platform/journal/append_transaction.h"

// The journals set aside beside a save journal, as the start looks for them.
namespace kl::platform::journal {

// What the user must hear of each journal set aside beside `journal` whose lines were never
// given (an earlier version set it aside unreplayed, reading a journal of a later version's form
// as damaged): the committed lines of each of its files are given beside it now, once, to be
// compared with the file, as for a journal this version sets aside. Nothing when there is none.
QStringList earlierSetAsideNotices(const AppendJournal& journal);

} // namespace kl::platform::journal
