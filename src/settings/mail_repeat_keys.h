#pragma once

#include <QString>

namespace kl::settings {

class SettingsKeyReader;
class SettingsKeyWriter;
struct SettingsRecord;

// The alarm mail and repeat schedule keys of [DATA]. The settings load runs the reading steps
// in its reading order; the save writes the single keys itself and uses the writers below for
// the slot families.

// The sender of alarm mails when none is stored.
inline const QString DefaultAlarmSender = QStringLiteral("kestrelink@alarms.kestrelink.invalid");

// EmailNotificationEnabled, UpdateEmployeeTxtEnabled, the sender, server and port, the
// method, the five recipients with their switches, and the three timing codes with the
// seconds or minutes they stand for. An empty code is "0"; a code that matches no row of its
// table is taken as "0" too, so the resend, re-arm and watchdog periods are always ones the
// table offers.
void readMailKeys(SettingsKeyReader& in, SettingsRecord& s);

// The repeat switch, periods and command lists, and the six daily slots. An older file's
// single RepeatTime (its text up to the first blank) stands in for slot 0 while the file has
// no slot-0 keys; a stored slot time is taken up to its first blank, and a missing one is
// 09:0n.
void readRepeatKeys(SettingsKeyReader& in, SettingsRecord& s);

// EmailTo0, EmailToEnabled0 to EmailTo4, EmailToEnabled4.
void writeMailRecipients(SettingsKeyWriter& out, const SettingsRecord& s);

// RepeatOptions, RepeatContinuousCommands, RepeatEvents, then each slot's enabled switch and
// time.
void writeRepeatListsAndSlots(SettingsKeyWriter& out, const SettingsRecord& s);

} // namespace kl::settings
