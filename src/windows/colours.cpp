/*
 * Paints a widget's background in one colour.
 */
#include "windows/colours.h"

#include <QPalette>
#include <QWidget>

namespace kl::windows {

void setBackColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    // Without auto-fill, the Window colour is not painted behind a child widget.
    widget->setAutoFillBackground(true);
}

} // namespace kl::windows
