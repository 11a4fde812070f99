#include "windows/caption_fit.h"

#include <algorithm>

#include <QFontMetrics>
#include <QWidget>

namespace kl::windows {

namespace {

// The frame, the margins and the cursor of a one-line text box take about three digits.
constexpr int BoxFrameInDigits = 3;

} // namespace

QSize sizeShowingCaptions(const QWidget* control, QSize laidOut) {
    return laidOut.expandedTo(control->minimumSizeHint());
}

int widthShowingCaptions(const QWidget* control, int laidOut) {
    return std::max(laidOut, control->minimumSizeHint().width());
}

int widthForText(const QWidget* box, const QString& sample) {
    const QFontMetrics metrics = box->fontMetrics();
    return metrics.horizontalAdvance(sample) + metrics.horizontalAdvance(u'0') * BoxFrameInDigits;
}

int widthForDigits(const QWidget* box, int digits) {
    return widthForText(box, QString(digits, u'0'));
}

} // namespace kl::windows
