#pragma once

#include <array>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "model/command_code.h"

namespace kl::settings {

using model::CommandCode;

// The command profile ([DATA] Commands): one entry per command code, "<number>,T" when the
// command is offered and "<number>,F" when not, joined by "~". The entry's position is its
// command code; the number written before the "," is never read. It is held scrambled in
// memory and in the file.
namespace CommandProfile {

// Codes 0 to 25 have a box in the application settings window.
constexpr int BoxCount = 26;

// One entry of a plain profile as it stands.
struct Entry {
    QString text;            // the entry as stored
    bool wellFormed = false; // it has a ","
    bool offered = false;    // the part after the first "," is "T" in any case
};

// The entries of a plain profile in order; an empty text has none.
QList<Entry> parse(const QString& plain);

// The plain profile the settings window writes for the boxes' states: every code 0 to 25 in
// order with "T" for a ticked box and "F" otherwise ("0,T~1,F~...~25,F", 119 characters).
// Where `stored` (the plain profile the boxes were filled from) has an entry the window could
// not show (one without a ",", left as nullopt in `ticks`) or entries beyond code 25, those
// are kept exactly as stored, so a save never loses what it could not read.
QString build(const std::array<std::optional<bool>, BoxCount>& ticks,
              const QString& stored = QString());

} // namespace CommandProfile

} // namespace kl::settings
