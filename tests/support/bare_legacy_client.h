#pragma once

#include <QByteArray>

namespace kl::test {

// The floor a legacy download is measured against: the requests of a download with clearing
// (DLC, NBR until the clock says EOT, ETP) from a client that does nothing else, one TCP
// connection per request as the clocks take them, to clock 0001.0002 at 127.0.0.1:`port`.
// True when every request got its reply and the clock acknowledged the end.
bool bareDownloadWithClear(quint16 port);

} // namespace kl::test
