#include "cloud/cloud_call.h"

namespace kl::cloud {

void addNote(QString& result, const QString& note) {
    if (!result.isEmpty())
        result += QStringLiteral(", ");
    result += note;
}

} // namespace kl::cloud
