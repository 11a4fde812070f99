#pragma once

#include <QString>

namespace kl::model {

// The last version reply of an R7-series clock or a face terminal.
struct R7VersionInfo {
    QString Model;
    QString Serial;
    QString MAC;
    QString Firmware;
    QString TemplateType;
    QString Dealer;
    QString BuildDate;
};

} // namespace kl::model
