#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// "Archive New Biometric Images" (row 17): fetches every template of each user who has just
// registered on the clock and keeps it as a template file, until the clock reports no further
// new registration. While an archive is under way, the exchange asks the clock by the link's
// archive place (legacy::link::ArchivePlace); every reply comes back here to move it on:
//   1 poll (HYG)           a "WJR:<user>:<n>" item names a new registration -> 2
//   2 count (FIR <user>)   a "<x>:<count>" item -> 3 with index 0
//   3 template (DFT <user>:<index + 1>)  each template kept; the last -> 4
//   4 final notice (INV <user>)          "ACK" -> 1, a new poll looks for the next user
// Every run, and every clock of a run, starts at state 1: a poll reply is always read as one.
// A state that does not move on (refused templates, count replies without a count) ends the
// exchange after ArchivePlace::MaxRepeats replies. The exchange as a whole is held to its replies,
// its template characters and its session's deadline (counted in the exchange's transfer), and
// ends, as a failure, at them.
// The registered user, its template cursor and count are the archive place's.
ReplyReading blnDetailsArchiveNewTemplates(const HandlerContext& context, const ReplyInHand& in,
                                           DetailsDirection direction, const ExchangeParts& parts);

// A clock holds some thousands of templates of some kilobytes each: only a clock that keeps
// reporting new registrations, or sends templates without end, reaches these.
constexpr qint32 MaxArchiveReplies = 100'000;
constexpr qint64 MaxArchiveCharacters = 16 * 1024 * 1024;

} // namespace kl::legacy::commands
