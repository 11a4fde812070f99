#pragma once

#include <QString>

namespace kl::legacy::link {

// The upper-case long name of a request code for the alarm error list, compared without
// regard to case; " " for a code without one.
QString strWhatCommandInfo(const QString& code);

} // namespace kl::legacy::link
