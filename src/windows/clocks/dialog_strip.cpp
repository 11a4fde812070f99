/*
 * Builds the heading strip shared by the clock dialogs and colours the dialog behind it; the
 * caller places the returned layout in its own.
 */
#include "windows/clocks/dialog_strip.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "windows/colours.h"
#include "windows/frmInvisible.h"

namespace kl::windows::clocks {

QHBoxLayout* dialogTopStrip(QDialog* dialog, const QString& heading, QPushButton* cancel,
                            QPushButton* action) {
    const frmInvisible& style = frmInvisible::get();
    setBackColour(dialog, style.lblFormContenceColour.back);
    auto* label = new QLabel(heading, dialog);
    label->setObjectName(QStringLiteral("lblHeading"));
    // The label gets its own palette copy. Without auto-fill, its Window colour would not be
    // painted and the dialog's colour would show through.
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, style.lblFormSubHeadingColour.back);
    colours.setColor(QPalette::WindowText, style.lblFormSubHeadingColour.fore);
    label->setPalette(colours);
    label->setAutoFillBackground(true);
    subDrawButton(action, QStringLiteral("StdGreenButton"));
    subDrawButton(cancel, QStringLiteral("WarmButton"));
    auto* strip = new QHBoxLayout;
    // The heading takes the spare width, pushing both buttons to the right.
    strip->addWidget(label, 1);
    strip->addWidget(cancel);
    strip->addWidget(action);
    return strip;
}

} // namespace kl::windows::clocks
