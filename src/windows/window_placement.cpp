/*
 * Sets the window's geometry from twips: 12000 by 8055 twips become 800 by 537 pixels.
 */
#include "windows/window_placement.h"

#include <QWidget>

#include "windows/twips.h"

namespace kl::windows {

void subMDIChildLocate(QWidget* window) {
    window->setGeometry(0, 0, pixelsFromTwips(12000), pixelsFromTwips(8055));
}

} // namespace kl::windows
