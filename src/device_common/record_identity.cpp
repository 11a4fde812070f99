#include "device_common/record_identity.h"

namespace kl::device_common {

QString recordIdentity(std::initializer_list<QStringView> fields) {
    qsizetype size = qsizetype(fields.size());
    for (const QStringView field : fields)
        size += field.size();
    QString identity;
    identity.reserve(size);
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            identity += u'|';
        first = false;
        for (const QChar c : field) {
            if (c == u'\\' || c == u'|')
                identity += u'\\';
            identity += c;
        }
    }
    return identity;
}

} // namespace kl::device_common
