#pragma once

#include <QColor>

class QWidget;

namespace kl::windows {

// Fills `widget`'s background (and the base of its text fields) with `colour`.
void setBackColour(QWidget* widget, const QColor& colour);

} // namespace kl::windows
