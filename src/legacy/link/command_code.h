#pragma once

#include <QtGlobal>

namespace kl::legacy::link {

// The number that names a command everywhere: the dashboard's list, the repeat lists, the
// command line, the catalogue rows and every device family's dispatch.
using CommandCode = qint16;

} // namespace kl::legacy::link
