/*
 * Tracks, for the whole process, which journal paths units hold and what earlier units left to
 * flush on each path, with one mutex guarding both containers. leaveToFlush replaces any earlier
 * leftover for a path, and takeLeftToFlush moves that leftover out and erases it, so each one is
 * taken only once.
 */
#include "platform/journal/append_journals_held.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace kl::platform::journal {

namespace {

std::mutex journalsHeldLock;
std::set<QString> journalsHeld;
std::map<QString, LeftToFlush> leftToFlush;

} // namespace

bool holdJournal(const QString& journalPath) {
    const std::lock_guard lock(journalsHeldLock);
    // insert reports false for a path already in the set, so a second holder is refused until
    // releaseJournal erases it.
    return journalsHeld.insert(journalPath).second;
}

void releaseJournal(const QString& journalPath) {
    const std::lock_guard lock(journalsHeldLock);
    journalsHeld.erase(journalPath);
}

void leaveToFlush(const QString& journalPath, LeftToFlush left) {
    const std::lock_guard lock(journalsHeldLock);
    leftToFlush[journalPath] = std::move(left);
}

bool takeLeftToFlush(const QString& journalPath, LeftToFlush& left) {
    const std::lock_guard lock(journalsHeldLock);
    const auto found = leftToFlush.find(journalPath);
    if (found == leftToFlush.end())
        return false;
    left = std::move(found->second);
    leftToFlush.erase(found);
    return true;
}

} // namespace kl::platform::journal
