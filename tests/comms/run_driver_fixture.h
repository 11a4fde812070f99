#pragma once

#include "comms/comms_fixture.h"

namespace kl::test {

// The comms engine's runs over clocks at the legacy clock simulator.
class RunDriver : public CommsFixture {
protected:
    static constexpr model::CommandCode GetStatus = 13;
    static constexpr model::CommandCode UploadLevelMessages = 12;

    // Three clocks 1.1 "A", 1.2 "B" and 1.3 "C" at the simulator.
    void addThreeClocks(bool secondEnabled = true) {
        addClock("1", "1", "A");
        addClock("1", "2", "B", secondEnabled);
        addClock("1", "3", "C");
    }
    void selectClock(qint16 clockIndex) {
        engine.selection().WhatClocksPosition = 1;
        engine.selection().ClockIndexList = QStringList{"", QString::number(clockIndex)};
    }
    QStringList boxesAsked() const {
        QStringList prompts;
        for (const ScriptedDialogs::Asked& asked : dialogs.asked())
            prompts << asked.title + ": " + asked.text;
        return prompts;
    }
};

} // namespace kl::test
