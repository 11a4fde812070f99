#pragma once

#include <cstddef>

#include <QString>

#include "platform/journal/append_journal_reading.h"
#include "platform/journal/append_transaction.h"

// What the journal of a version before records were checked shows of a roll-back that version
// was making when it stopped. Only the replay uses it.
namespace kl::platform::journal {

// The first part of the unit the earlier version was undoing when it stopped; the number of
// parts when there is none, and the save stands.
std::size_t undoneByAnEarlierVersion(const ReadJournal& read);

// What the parts from `from` on, which the replay undoes for the earlier version, leave out of
// the archive copies among their files; empty when they held none.
QString undoneArchiveText(const AppendJournal& journal, const ReadJournal& read, std::size_t from);

} // namespace kl::platform::journal
