#pragma once

#include "command_run/family_services.h"
#include "comms/program_services.h"
#include "state/app_context.h"

namespace kl::test {

// What the program lends a family's branch, over the test's program state, as the registry
// lends it: the test builds the branch under test with `services()`.
class TestFamilyServices {
public:
    explicit TestFamilyServices(state::AppContext& app)
        : m_data(app), m_services(comms::familyServices(app, m_data)) {}

    const command_run::FamilyServices& services() const { return m_services; }

private:
    comms::ProgramDataStore m_data;
    command_run::FamilyServices m_services;
};

} // namespace kl::test
