/*
 * Counts nested holds, records the event-turn depth only at the first one, and emits taken and
 * released only when the outermost hold begins and ends.
 */
#include "state/run_gate.h"

#include "platform/event_pump.h"

namespace kl::state {

bool RunGate::refusesStart() const {
    return held() && platform::eventTurnDepth() != m_heldAtDepth;
}

RunGate::Hold::Hold(RunGate& gate) : m_gate(gate) {
    if (m_gate.m_holds++ > 0)
        return;
    m_gate.m_heldAtDepth = platform::eventTurnDepth();
    emit m_gate.taken();
}

RunGate::Hold::~Hold() {
    if (--m_gate.m_holds == 0)
        emit m_gate.released();
}

} // namespace kl::state
