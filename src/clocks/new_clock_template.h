#pragma once

#include <vector>

#include <QString>

#include "clocks/clock_profile_rules.h"
#include "model/clock_record.h"

namespace kl::clocks {

// What the add-clock dialog asks for. `deviceFamily` is empty while no model is chosen.
struct NewClockEntries {
    QString name;
    QString ipAddress;
    std::optional<model::DeviceFamily> deviceFamily;
};

// The entries as the dialog keeps them: every "," taken out and the blanks at both ends.
NewClockEntries cleanedNewClockEntries(const NewClockEntries& entries);

// Checks cleaned entries: a model is required, and every family but the cloud one needs a
// valid static IPv4 address. False with the message and the box to fix.
bool checkNewClockEntries(const NewClockEntries& entries, ProfileProblem& problem);

// The new clock made of checked entries: enabled, site 1 clock 1 on TCP ("N"), a 10 s
// time-out, serial port 1, the family's usual remote port, the web user name "admin" and no
// password (the user enters the clock's own), in the time zone `localTimeZone` names (the
// first profile when it names none).
model::ClockRecord NewClockTemplate(const NewClockEntries& entries, const QString& localTimeZone);

// True when `clocks` holds a cloud clock: an installation has at most one.
bool cloudClockConfigured(const std::vector<model::ClockRecord>& clocks);

} // namespace kl::clocks
