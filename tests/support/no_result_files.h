#pragma once

#include "legacy/link/link_services.h"

namespace kl::test {

// Link services for runs whose run log and result file nobody reads: they write nothing.
class NoResultFiles final : public legacy::link::LinkServices {
public:
    void closeSerialPort() override {}
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString&) override {}
};

} // namespace kl::test
