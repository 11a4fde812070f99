#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStyle>

class QCheckBox;
class QToolButton;
class QWidget;

namespace kl::windows::schedule_settings {

// A control of type `Widget` named `name` (its objectName is the control name tests find).
template <class Widget, class... Args> Widget* named(const QString& name, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(name);
    return widget;
}

// "<name><index>" for the members of a control array.
QString indexed(const char* name, int index);

void tick(QCheckBox* box, bool on);

// A flat 32-pixel picture button showing the style's `icon`, with a pointing-hand cursor.
QToolButton* pictureButton(const QString& name, QStyle::StandardPixmap icon, const QStyle* style,
                           const QString& toolTip = {});

// The number boxes' key filter: every key typed calls `onKey` (the window marks itself
// changed, also for a key it then discards); only digits, "." and the editing keys (Backspace,
// Enter, Delete) get through. Tab and the keys that type nothing (Shift, the arrows) pass
// through the box without editing it, and call nothing.
class NumberKeyFilter final : public QObject {
public:
    NumberKeyFilter(QObject* parent, std::function<void()> onKey);
    // Filters the keys typed into `box`.
    void watch(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onKey;
};

} // namespace kl::windows::schedule_settings
