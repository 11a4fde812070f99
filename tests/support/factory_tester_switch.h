#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kl::test {

// Turns the factory tester's switch on or off through its run-time override for the object's
// lifetime, then puts the environment back as it was.
class FactoryTesterSwitch {
public:
    explicit FactoryTesterSwitch(bool on)
        : m_had(qEnvironmentVariableIsSet(Name)), m_previous(qgetenv(Name)) {
        qputenv(Name, on ? "1" : "0");
    }
    ~FactoryTesterSwitch() {
        if (m_had)
            qputenv(Name, m_previous);
        else
            qunsetenv(Name);
    }
    FactoryTesterSwitch(const FactoryTesterSwitch&) = delete;
    FactoryTesterSwitch& operator=(const FactoryTesterSwitch&) = delete;

private:
    static constexpr const char* Name = "KESTRELINK_FACTORY_TESTER";
    bool m_had;
    QByteArray m_previous;
};

} // namespace kl::test
