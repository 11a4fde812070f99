/*
 * Decides whether an edition switch is on. Each switch id maps to its environment variable and the
 * value its build macro gave. The conversion to bool reads the variable on every call, so "1" or
 * "0" overrides the build and any other value falls back to it.
 */
#include "model/build_switches.h"

#include <QByteArray>
#include <QtGlobal>

namespace kl::model {

namespace {

struct SwitchFacts {
    const char* variable;
    bool built;
};

SwitchFacts factsOf(BuildSwitchId id) {
    switch (id) {
    case BuildSwitchId::FactoryTester:
        return {"KESTRELINK_FACTORY_TESTER", KL_FACTORY_TESTER_BUILD != 0};
    case BuildSwitchId::FaceTerminalFunctionKeys:
        return {"KESTRELINK_FACE_FUNCTION_KEYS", KL_FACE_FUNCTION_KEYS_BUILD != 0};
    case BuildSwitchId::FullExportFormats:
        return {"KESTRELINK_FULL_EXPORT_FORMATS", KL_FULL_EXPORT_FORMATS_BUILD != 0};
    }
    // Reached only for an id that no case covers, which gives a switch that is off as built.
    return {"", false};
}

} // namespace

BuildSwitch::operator bool() const {
    const SwitchFacts facts = factsOf(m_id);
    const QByteArray chosen = qgetenv(facts.variable);
    // Only the exact texts "1" and "0" count; "true", "yes" or an unset variable all fall back to
    // the built value.
    if (chosen == "1")
        return true;
    if (chosen == "0")
        return false;
    return facts.built;
}

} // namespace kl::model
