#pragma once

#include "comms/link_program_views.h"
#include "legacy/commands/details_handler.h"
#include "legacy/link/link_session.h"
#include "state/app_context.h"
#include "support/test_family_services.h"

namespace kl::test {

// What the legacy Details handlers are lent, over the test's program state, as the program
// lends it, with a legacy link session of their own: the test builds the Details dispatch under
// test with `context()`.
class TestHandlerContext {
public:
    explicit TestHandlerContext(state::AppContext& app)
        : m_family(app), m_progress(app), m_context{m_family.services(), m_link, m_progress} {}

    const legacy::commands::HandlerContext& context() const { return m_context; }
    // The legacy link's session the handlers work on.
    legacy::link::LinkSession& link() { return m_link; }

private:
    TestFamilyServices m_family;
    comms::LinkProgressLines m_progress;
    legacy::link::LinkSession m_link;
    legacy::commands::HandlerContext m_context;
};

} // namespace kl::test
