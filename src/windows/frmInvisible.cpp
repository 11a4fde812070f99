/*
 * Builds one shared table of colours, button looks and lamp pictures on the first call to get().
 * Its constructor then overrides the window and standard-button colours from the running system's
 * palette. buttonLookFor turns a style name into a ButtonLook that starts from the standard
 * button, and applyButtonLook renders a look as a style sheet and font family on a button;
 * subDrawButton chains the two. Because the table is built once, the colours it takes from the
 * palette are those at first use. The disabled colours in applyButtonLook are read again on each
 * call.
 */
#include "windows/frmInvisible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>

#include "windows/lamp_pictures.h"

namespace kl::windows {

namespace {

// Starting value only: Form_Load replaces the content and background entries with the system menu
// colour.
const QColor DesignGrey(212, 208, 200);
const QColor Olive(192, 192, 0);
const QColor Red(255, 0, 0);
const QColor Pink(255, 192, 192);
const QString DesignFontFace = QStringLiteral("MS Sans Serif");
constexpr int TabButtonType = 9;
constexpr int RaisedButtonType = 14;

QColor buttonFaceColour() {
    return QApplication::palette().color(QPalette::Button);
}

QColor menuColour() {
    return QApplication::palette("QMenu").color(QPalette::Window);
}

} // namespace

const frmInvisible& frmInvisible::get() {
    // A function-local static, built once on the first call and kept until the program exits;
    // every caller shares the same instance.
    static const frmInvisible instance;
    return instance;
}

frmInvisible::frmInvisible()
    : lblFormContenceColour{DesignGrey}, lblFormBackgroundColour{DesignGrey},
      lblFormSubHeadingColour{DesignGrey, QColor(32, 32, 32)}, lblSystemColor{menuColour()},
      lblHeaderColor{QColor(50, 50, 50)}, lblWarnColour{Pink},
      lblDirectoryGood{QColor(192, 255, 192)}, lblDirectoryBad{Pink}, frameSub{DesignGrey},
      cmdStdButton{RaisedButtonType, DesignGrey, DesignGrey, Qt::black, DesignFontFace},
      cmdWarnButton{RaisedButtonType, DesignGrey, Red, Qt::black, DesignFontFace},
      cmdTabButton{TabButtonType, DesignGrey, Olive, Qt::black, DesignFontFace},
      cmdSetTabButton{TabButtonType, Olive, Olive, Qt::black, DesignFontFace},
      cmdStdGreenButton{RaisedButtonType, Olive, QColor(0, 192, 0), Qt::black, DesignFontFace},
      buttonStandard{RaisedButtonType, buttonFaceColour(), Olive, Qt::black, DesignFontFace},
      buttonStandardStop{RaisedButtonType, buttonFaceColour(), Red, Qt::black, DesignFontFace},
      imgServerActive(serverPicture(true)), imgServerInActive(serverPicture(false)),
      imgClockActive(clockPicture(true)), imgClockInactive(clockPicture(false)),
      imgCloudActive(cloudPicture(true)), imgCloudInactive(cloudPicture(false)) {
    // Runs after every member is initialised, so its overrides replace the values set above.
    Form_Load();
}

// Window content and backgrounds follow the system's menu colour, and standard buttons keep
// the system button face without changing under the pointer.
void frmInvisible::Form_Load() {
    lblFormContenceColour.back = lblSystemColor.back;
    lblFormBackgroundColour.back = lblSystemColor.back;
    cmdStdButton.back = buttonFaceColour();
    cmdStdButton.hoverBack = buttonFaceColour();
}

ButtonLook frmInvisible::buttonLookFor(const QString& styleName) const {
    // A name that matches none below, empty included, gives the standard look unchanged. Matching
    // ignores case. Text colour and font always stay the standard button's.
    ButtonLook look = cmdStdButton;
    const auto is = [&](const char* name) {
        return styleName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto takeTypeAndColours = [&](const ButtonLook& from) {
        look.buttonType = from.buttonType;
        look.back = from.back;
        look.hoverBack = from.hoverBack;
    };
    // "WarmButton" keeps the standard type and back and takes only cmdWarnButton's red hover. For
    // example, "tabbutton" gets the tab type, a DesignGrey back, an Olive hover and black text.
    if (is("WarmButton"))
        look.hoverBack = cmdWarnButton.hoverBack;
    else if (is("TabButton"))
        takeTypeAndColours(cmdTabButton);
    else if (is("StdGreenButton"))
        takeTypeAndColours(cmdStdGreenButton);
    else if (is("SetTabButton"))
        takeTypeAndColours(cmdSetTabButton);
    return look;
}

void subDrawButton(QAbstractButton* button, const QString& styleName) {
    applyButtonLook(button, frmInvisible::get().buttonLookFor(styleName));
}

// A disabled button of any look takes the plain button face with greyed text, so that it
// does not look as if it could be clicked.
void applyButtonLook(QAbstractButton* button, const ButtonLook& look) {
    const auto borderOf = [&look](const QColor& back) {
        // Tab-type looks get a thin solid border a shade darker than their back; every other type
        // gets a 2px outset border in the back colour itself.
        return look.buttonType == TabButtonType
                   ? QStringLiteral("1px solid %1").arg(back.darker(160).name())
                   : QStringLiteral("2px outset %1").arg(back.name());
    };
    // Read on each call, so disabled buttons follow the palette as it stands at that moment.
    const QColor disabledBack = buttonFaceColour();
    const QColor disabledFore =
        QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    // The seven strings fill %1 to %7 in order: normal back, text and border; hover back; disabled
    // back, text and border.
    button->setStyleSheet(
        QStringLiteral("QAbstractButton { background-color: %1; color: %2; "
                       "border: %3; padding: 3px 8px; }"
                       "QAbstractButton:hover { background-color: %4; }"
                       "QAbstractButton:disabled { background-color: %5; color: %6; "
                       "border: %7; }")
            .arg(look.back.name(), look.fore.name(), borderOf(look.back), look.hoverBack.name(),
                 disabledBack.name(), disabledFore.name(), borderOf(disabledBack)));
    // Only the family changes; the button keeps its own size and weight.
    QFont font = button->font();
    font.setFamily(look.fontFace);
    button->setFont(font);
}

} // namespace kl::windows
