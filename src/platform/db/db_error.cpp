/*
 * Masks connection-text passwords for logs by handing the text to withSecretsMasked.
 */
#include "platform/db/db_error.h"

#include "platform/secret_mask.h"

namespace kl::platform::db {

QString connectionTextForLog(const QString& connectionText) {
    return withSecretsMasked(connectionText);
}

} // namespace kl::platform::db
