/*
 * Paints the status lamps onto transparent square pixmaps at run time. Each picture function
 * starts from a blank square, draws its shapes with antialiasing and fills them with its own
 * colour when lit or with mid grey when dark. The two sides are converted from twips once, when
 * this file's statics are initialised.
 */
#include "windows/lamp_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "windows/twips.h"

namespace kl::windows {

namespace {

const int LampSide = pixelsFromTwips(720);
const int ArrowSide = pixelsFromTwips(270);

QColor shade(bool lit, const QColor& litColour) {
    return lit ? litColour : QColor(120, 120, 120);
}

QPixmap blank(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap serverPicture(bool lit) {
    QPixmap pixmap = blank(LampSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tower(LampSide * 0.25, LampSide * 0.08, LampSide * 0.5, LampSide * 0.84);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(QColor(70, 70, 80));
    painter.drawRoundedRect(tower, 3, 3);
    painter.setBrush(shade(lit, QColor(0, 220, 0)));
    // Three bars 10 pixels apart, each 5 high and inset 4 from the tower's sides; these are fixed
    // pixels, so they do not scale with LampSide.
    for (int slot = 0; slot < 3; ++slot)
        painter.drawRect(
            QRectF(tower.left() + 4, tower.top() + 6 + slot * 10, tower.width() - 8, 5));
    return pixmap;
}

QPixmap clockPicture(bool lit) {
    QPixmap pixmap = blank(LampSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(LampSide / 2.0, LampSide / 2.0);
    const double radius = LampSide * 0.42;
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(shade(lit, QColor(255, 200, 0)));
    painter.drawEllipse(centre, radius, radius);
    // A long hand pointing up and a short one pointing right give a face showing three o'clock.
    painter.drawLine(centre, centre + QPointF(0, -radius * 0.7));
    painter.drawLine(centre, centre + QPointF(radius * 0.5, 0));
    return pixmap;
}

QPixmap cloudPicture(bool lit) {
    QPixmap pixmap = blank(LampSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = LampSide;
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(s * 0.08, s * 0.42, s * 0.4, s * 0.34));
    cloud.addEllipse(QRectF(s * 0.28, s * 0.24, s * 0.44, s * 0.44));
    cloud.addEllipse(QRectF(s * 0.52, s * 0.4, s * 0.4, s * 0.36));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(shade(lit, QColor(60, 160, 255)));
    // simplified() merges the three overlapping ellipses into one outline, so the pen does not
    // draw their inner edges.
    painter.drawPath(cloud.simplified());
    return pixmap;
}

QPixmap arrowPicture(bool pointsLeft) {
    QPixmap pixmap = blank(ArrowSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = ArrowSide;
    const QPolygonF rightward{QPointF(s * 0.1, s * 0.35),  QPointF(s * 0.55, s * 0.35),
                              QPointF(s * 0.55, s * 0.15), QPointF(s * 0.95, s * 0.5),
                              QPointF(s * 0.55, s * 0.85), QPointF(s * 0.55, s * 0.65),
                              QPointF(s * 0.1, s * 0.65)};
    if (pointsLeft)
        painter.setTransform(QTransform(-1, 0, 0, 1, s, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 192));
    painter.drawPolygon(rightward);
    return pixmap;
}

} // namespace kl::windows
