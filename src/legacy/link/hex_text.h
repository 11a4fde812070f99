#pragma once

#include <QString>

namespace kl::base {
class ErrorReporter;
}

namespace kl::legacy::link {

// The value of a hexadecimal text, either case; an empty text is 0. A character outside
// 0-9 and A-F, or a value above 7FFFFFFF, is reported through `reporter` without a box and
// gives 0.
qint32 lngConvHexStrToLong(base::ErrorReporter& reporter, const QString& text);

} // namespace kl::legacy::link
