#include "windows/elastic_layout.h"

#include <QVariant>
#include <QWidget>

#include "app/elastic_tags.h"
#include "windows/twips.h"

namespace kl::windows {

namespace {

app::ElasticGeometry geometryInTwips(const QWidget* control) {
    const QRect g = control->geometry();
    return {float(twipsFromPixels(g.x())), float(twipsFromPixels(g.y())),
            float(twipsFromPixels(g.width())), float(twipsFromPixels(g.height()))};
}

// The window's size in twips. The client size, not the outer one: the frame is known only
// once the window is on screen, and a rule recorded before that must hold after it.
QSizeF sizeInTwips(const QWidget* window) {
    const QSize size = window->size();
    return QSizeF(twipsFromPixels(size.width()), twipsFromPixels(size.height()));
}

} // namespace

void subElasticSetCtl(QWidget* control, const QString& anchorCode) {
    QString tag = control->property(TagProperty).toString();
    const QSizeF window = sizeInTwips(control->window());
    app::recordElasticRule(tag, anchorCode, float(window.width()), float(window.height()),
                           geometryInTwips(control));
    control->setProperty(TagProperty, tag);
}

void subElasticResize(QWidget* window) {
    if (window->isMinimized())
        return;
    const QSizeF size = sizeInTwips(window);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString tag = control->property(TagProperty).toString();
        if (tag.isEmpty())
            continue;
        app::ElasticGeometry g = geometryInTwips(control);
        if (!app::applyElasticRule(tag, float(size.width()), float(size.height()), g))
            continue;
        control->setGeometry(pixelsFromTwips(g.Left), pixelsFromTwips(g.Top),
                             pixelsFromTwips(g.Width), pixelsFromTwips(g.Height));
    }
}

} // namespace kl::windows
