#pragma once

#include "support/scoped_environment.h"

namespace kl::test {

// Turns the factory tester's switch on or off through its run-time override for the object's
// lifetime, then puts the environment back as it was.
class FactoryTesterSwitch {
public:
    explicit FactoryTesterSwitch(bool on) : m_switch("KESTRELINK_FACTORY_TESTER", on ? "1" : "0") {}

private:
    ScopedEnvironmentVariable m_switch;
};

} // namespace kl::test
