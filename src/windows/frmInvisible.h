#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QAbstractButton;

namespace kl::windows {

// A colour swatch of the style template: a back colour and a fore colour.
struct ColourSwatch {
    QColor back;
    QColor fore = Qt::black;
};

// A button look: its type (9 a flat tab button, 14 a raised one), back colour, back colour
// under the pointer, text colour and font face.
struct ButtonLook {
    int buttonType = 14;
    QColor back;
    QColor hoverBack;
    QColor fore = Qt::black;
    QString fontFace;

    bool operator==(const ButtonLook&) const = default;
};

// The program's look in one place, never shown: the colours every window copies in its load
// step, the button looks and the lamp pictures. Made on first use; read-only afterwards.
class frmInvisible {
public:
    static const frmInvisible& get();

    frmInvisible(const frmInvisible&) = delete;
    frmInvisible& operator=(const frmInvisible&) = delete;

    // The look of `styleName` (any case): the standard look, then the style's own
    // attributes. "StdButton", "WarmButton" (red under the pointer), "TabButton",
    // "StdGreenButton", "SetTabButton"; any other name gives the standard look.
    ButtonLook buttonLookFor(const QString& styleName) const;

    ColourSwatch lblFormContenceColour;
    ColourSwatch lblFormBackgroundColour;
    ColourSwatch lblFormSubHeadingColour;
    ColourSwatch lblSystemColor;
    ColourSwatch lblHeaderColor;
    ColourSwatch lblWarnColour;
    ColourSwatch lblDirectoryGood;
    ColourSwatch lblDirectoryBad;
    ColourSwatch frameSub;

    ButtonLook cmdStdButton;
    ButtonLook cmdWarnButton;
    ButtonLook cmdTabButton;
    ButtonLook cmdSetTabButton;
    ButtonLook cmdStdGreenButton;
    ButtonLook buttonStandard;
    ButtonLook buttonStandardStop;

    QPixmap imgServerActive;
    QPixmap imgServerInActive;
    QPixmap imgClockActive;
    QPixmap imgClockInactive;
    QPixmap imgCloudActive;
    QPixmap imgCloudInactive;

private:
    frmInvisible();
    void Form_Load();
};

// Gives `button` the look of `styleName`. The font face is copied by name only: the button
// keeps its own size and weight.
void subDrawButton(QAbstractButton* button, const QString& styleName);
// Gives `button` a look taken straight from the template (the dashboard's own button set).
void applyButtonLook(QAbstractButton* button, const ButtonLook& look);

} // namespace kl::windows
