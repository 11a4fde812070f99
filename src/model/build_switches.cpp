#include "model/build_switches.h"

#include <QByteArray>
#include <QtGlobal>

namespace kl::app {

FactoryTesterSwitch::operator bool() const {
    const QByteArray chosen = qgetenv("KESTRELINK_FACTORY_TESTER");
    if (chosen == "1")
        return true;
    if (chosen == "0")
        return false;
    return KL_FACTORY_TESTER_BUILD != 0;
}

} // namespace kl::app
