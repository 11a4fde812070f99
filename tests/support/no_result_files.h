#pragma once

#include "legacy/link/link_services.h"

namespace kl::test {

// Link services for a family branch run outside the comms engine: no serial port to close
// and no run log or result file to write.
class NoResultFiles final : public legacy::link::LinkServices {
public:
    void closeSerialPort() override {}
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString&) override {}
};

} // namespace kl::test
