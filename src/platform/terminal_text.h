#pragma once

#include <cstdio>

#include <QByteArray>
#include <QString>

namespace kl::platform {

// `text` in the character set of the locale the program runs under (LC_CTYPE, as LANG and LC_ALL
// set it): what a terminal or a calling program reading standard error or standard output
// expects. UTF-8 where the locale says UTF-8, or says only ASCII (the C locale of a service,
// whose terminal is UTF-8 as a rule); a letter the locale's set lacks is written as near as it
// can be, or as "?".
QByteArray terminalBytes(const QString& text);

// Writes `text` to `stream` in those bytes, and flushes it.
void writeToTerminal(std::FILE* stream, const QString& text);

} // namespace kl::platform
