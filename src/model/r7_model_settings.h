#pragma once

#include <QString>

namespace kl::model {

// The parameters of the set-model (41), set-dealer (42) and date-based menu access (45)
// commands of R7-series clocks and face terminals. Whoever starts one of these commands
// fills the record first; the clock requests only read it.
struct R7ModelSettings {
    QString Model;
    QString DealerName;
    QString DealerSlogan;
    bool AllowDDMMAccess = false;
};

} // namespace kl::model
