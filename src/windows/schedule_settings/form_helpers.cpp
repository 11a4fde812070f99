/*
 * Small builders shared by the settings windows: named controls, control-array names, check box
 * ticks, flat picture buttons, and a key filter for number boxes that reports each typed key to
 * its window before it decides whether to keep it.
 */
#include "windows/schedule_settings/form_helpers.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QToolButton>

namespace kl::windows::schedule_settings {

QString indexed(const char* name, int index) {
    // For example, indexed("txtEmailToAddress", 2) gives "txtEmailToAddress2".
    return QLatin1String(name) + QString::number(index);
}

void tick(QCheckBox* box, bool on) {
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QToolButton* pictureButton(const QString& name, QStyle::StandardPixmap icon, const QStyle* style,
                           const QString& toolTip) {
    auto* picture = named<QToolButton>(name);
    picture->setIcon(style->standardIcon(icon));
    picture->setIconSize(QSize(32, 32));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(toolTip);
    return picture;
}

NumberKeyFilter::NumberKeyFilter(QObject* parent, std::function<void()> onKey)
    : QObject(parent), m_onKey(std::move(onKey)) {}

void NumberKeyFilter::watch(QWidget* box) {
    box->installEventFilter(this);
}

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Tab, Shift and the arrows pass through a box without editing it.
    if (typed.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    // Called before the keep-or-drop decision, so a refused letter still marks the window changed.
    m_onKey();
    const QChar ch = typed.front();
    // Control keys (Backspace, Enter, Delete) edit rather than type.
    const bool passes =
        (ch >= u'0' && ch <= u'9') || ch == u'.' || ch.unicode() < 0x20 || ch.unicode() == 0x7f;
    return !passes;
}

} // namespace kl::windows::schedule_settings
