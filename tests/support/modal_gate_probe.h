#pragma once

#include <functional>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "state/run_gate.h"

namespace kl::test {

// Whether `gate` refuses a start from inside the loop of the modal dialog (of type `Dialog`)
// that `open` shows: the dialog is looked for every 10 ms, asked, and closed. Empty when no
// such dialog opened.
template <typename Dialog = QDialog>
std::optional<bool> refusesStartInModalLoop(const state::RunGate& gate,
                                            const std::function<void()>& open) {
    std::optional<bool> refused;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        probe.stop();
        refused = gate.refusesStart();
        dialog->reject();
    });
    probe.start(10);
    open();
    return refused;
}

} // namespace kl::test
