#include "platform/db/db_error.h"

#include "platform/secret_mask.h"

namespace kl::platform::db {

using namespace Qt::StringLiterals;

DbErrorKind errorKindOf(const QString& sqlState, const QString& message) {
    const QString stateClass = sqlState.left(2);
    if (stateClass == u"42"_s)
        return DbErrorKind::SyntaxError;
    if (stateClass == u"08"_s)
        return DbErrorKind::ConnectionFailed;
    if (stateClass == u"22"_s || stateClass == u"23"_s)
        return DbErrorKind::DataRejected;
    // The SQLite driver reports every statement error under the general state; its syntax
    // errors say so in the message.
    const bool generalState = sqlState == u"HY000"_s || sqlState == u"S1000"_s;
    if (generalState && message.contains(u"syntax error"_s, Qt::CaseInsensitive))
        return DbErrorKind::SyntaxError;
    return DbErrorKind::Other;
}

QString connectionTextForLog(const QString& connectionText) {
    return withSecretsMasked(connectionText);
}

} // namespace kl::platform::db
