#pragma once

#include <QPixmap>

namespace kl::windows {

// The status lamp pictures of the main window, drawn rather than shipped: lit in colour,
// dark in grey. Each is 720 twips square; the arrows are 270 twips square.
QPixmap serverPicture(bool lit);
QPixmap clockPicture(bool lit);
QPixmap cloudPicture(bool lit);
// An arrow pointing right, or left when `pointsLeft`.
QPixmap arrowPicture(bool pointsLeft);

} // namespace kl::windows
