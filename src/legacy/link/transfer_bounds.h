#pragma once

#include <QtGlobal>

namespace kl::legacy::link {

// A clocking download is held to its session's deadline and to the download driver's ceilings
// (device_common/clocking_download.h); the link keeps only what its text and batches need.

// A clocking line is a dozen short fields, some tens of characters: a whole line longer than
// this is no clocking.
constexpr qsizetype MaxClockingLineCharacters = 1'024;
// The link's bound on the characters of a clocking download it holds without a line end: text
// that runs past a clocking line without ending it is no clocking, whatever follows it.
constexpr qsizetype MaxUnterminatedCharacters = MaxClockingLineCharacters;
// A clocking download hands its lines over in batches of this many: few enough that a batch
// takes about a megabyte, many enough that a download of a hundred thousand clockings makes
// a few dozen saves, each with its one sync.
constexpr qsizetype DownloadBatchLines = 4'096;

} // namespace kl::legacy::link
