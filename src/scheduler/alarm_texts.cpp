#include "scheduler/alarm_texts.h"

#include <QLocale>

namespace kl::scheduler {

using namespace Qt::StringLiterals;

QString alarmTime(const QDateTime& at) {
    return QLocale::c().toString(at, u"HH:mm dd/MM/yyyy"_s);
}

QString resendSubject(qint32 resend) {
    return u"ADDITIONAL WARNING NOTIFICATION #"_s + QString::number(resend) +
           u": Kestrelink has detected an ERROR and has not yet been acknowledged"_s;
}

} // namespace kl::scheduler
