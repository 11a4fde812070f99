#pragma once

#include <QByteArrayView>
#include <QString>

namespace kl::platform {

// `text` with every secret it may hold replaced by "****", the one rule for every log line
// and every place that shows a stored secret:
// - the value after "...Key=", "...Password=" and "PWD=" (any letter case, blanks allowed
//   around "="), up to the end of its line, "~"-field, frame or ";"-separated connection
//   field; a braced connection value ("{...}", where "}}" stands for "}") up to its own
//   closing brace;
// - the value of a "pass=" query parameter, up to the next "&" or blank;
// - the value of a JSON member named "pass", "pwd" or "...password";
// - the rest of an "Authorization:" header line;
// - the argument of the FTP command "PASS" at the start of a line (after a "> " marker too).
QString withSecretsMasked(QString text);

// Whether withSecretsMasked could change the Latin-1 text `latin1`: false when it holds none of
// the names above in any letter case, found by a byte search for their first letters.
bool mayHoldSecret(QByteArrayView latin1);

} // namespace kl::platform
