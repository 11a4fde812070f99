#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace kl::windows {

// The windows are laid out in fixed sizes that fit the usual desktop font. Where the desktop's
// fonts are larger, those sizes would cut captions, so each grows to what its control needs in
// the font it is shown in; at the usual font the layout stays as it was drawn.

// `laidOut`, grown to the least size that shows the captions of `control` whole.
QSize sizeShowingCaptions(const QWidget* control, QSize laidOut);

// The same for a width alone.
int widthShowingCaptions(const QWidget* control, int laidOut);

// The width of a one-line text box that shows `sample` whole in its font, with room for its
// frame and cursor.
int widthForText(const QWidget* box, const QString& sample);

// The same for a number of `digits` digits.
int widthForDigits(const QWidget* box, int digits);

} // namespace kl::windows
