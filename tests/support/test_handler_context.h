#pragma once

#include "comms/link_program_views.h"
#include "legacy/commands/details_handler.h"
#include "state/app_context.h"
#include "support/test_family_services.h"

namespace kl::test {

// What the legacy Details handlers are lent, over the test's program state, as the program
// lends it: the test builds the Details dispatch under test with `context()`.
class TestHandlerContext {
public:
    explicit TestHandlerContext(state::AppContext& app)
        : m_family(app), m_progress(app), m_context{m_family.services(), app.run, m_progress} {}

    const legacy::commands::HandlerContext& context() const { return m_context; }

private:
    TestFamilyServices m_family;
    comms::LinkProgressLines m_progress;
    legacy::commands::HandlerContext m_context;
};

} // namespace kl::test
