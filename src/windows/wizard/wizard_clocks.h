#pragma once

#include <vector>

#include <QString>

#include "model/clock_record.h"
#include "model/device_family.h"
#include "windows/wizard/wizard_steps.h"

namespace kl::windows::wizard {

// The command profile a cloud-linked installation starts with (before scrambling): commands
// 0 to 5, 7, 10, 13, 16 and 18 to 24 offered.
inline const QString WizardCommandProfile = QStringLiteral(
    "0,T~1,T~2,T~3,T~4,T~5,T~6,F~7,T~8,F~9,F~10,T~11,F~12,F~13,T~14,F~15,F~16,T~17,F~18,T~19,"
    "T~20,T~21,T~22,T~23,T~24,T~25,F");

// What the clock steps asked about one terminal.
struct TerminalAnswers {
    QString name;
    qint16 timeZoneIndex = 0;
    model::DeviceFamily family = model::DeviceFamily::Legacy;
    NetworkChoice network = NetworkChoice::TcpIp;
    int serialPortRow = 0; // 0 for the first port
    QString ipAddress;
    QString hostName;
};

// Puts the cloud clock at `firstPosition`, the first position the wizard fills, dropping what
// the wizard had stored from there on; the clocks before it stay.
void storeCloudClock(std::vector<model::ClockRecord>& table, size_t firstPosition,
                     qint16 timeZoneIndex, const QString& userName);

// Removes the cloud clock that storeCloudClock put at `firstPosition`, if it is there.
void removeCloudClock(std::vector<model::ClockRecord>& table, size_t firstPosition);

// Stores the terminal at `position`, the table cut or grown to end with it, as clock number
// the lowest one of site 1 free in the table, so storing the same clock again keeps its
// number. Fields the answers do not cover keep what the position held. No password is stored: the
// clocks' built-in one is not written anywhere, and the user enters the clock's own where the
// family needs one.
void storeTerminal(std::vector<model::ClockRecord>& table, size_t position,
                   const TerminalAnswers& answers, const QString& userName);

} // namespace kl::windows::wizard
