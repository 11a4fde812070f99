#pragma once

#include <QString>

#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// What a clock's poll reply says it holds and wants.
struct R7PollResult {
    qint32 NumberOfEmployees = 0;
    qint32 TemplateRequired = 0;
    qint32 WhoJustRegistered = 0;
    qint32 NumberOfClockings = 0;
    QString DownloadRequired;
    QString MainsStatus;
    QString BatteryStatus;
    QString PoeStatus;
    QString TemperatureStatus;
    QString SetTimeDateRequired;
    QString DateTime;
    QString TemplateType;
};

// GET /API/Poll (built into `url`): fills `poll`, raises the pending template and clocking
// flags of the run, and sets the result text to "Poll Request [<summary>]". False when the
// clock did not answer, refused (its status in the result text) or sent no JSON object.
bool blnR7PollDevice(R7Call& call, QString& url, R7PollResult& poll);

// GET /API/Poll for the clock's power, PoE, temperature and date-time, as one status text
// (" DateTime=<value>  Plugpack=<value> ..."). False, with "Timed out" when nothing answered,
// on the same failures as the poll.
bool blnR7GetStatus(R7Call& call, QString& url);

} // namespace kl::devices::r7
