#pragma once

#include <QString>

namespace kl::model {

// What the poll reply of an R7-series clock or a face terminal says it holds and wants.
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

} // namespace kl::model
