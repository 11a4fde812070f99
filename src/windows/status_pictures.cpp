/*
 * Paints the status icons at run time instead of loading image files. Each picture starts as a
 * transparent square from blank(), gets antialiasing and a thin black outline from prepare(), and
 * draws shapes whose coordinates are fractions of the side s, so they scale with whatever pixel
 * size the twip conversion yields. The sending and disabled mail pictures paint over the result of
 * mailPicture rather than drawing the envelope again.
 */
#include "windows/status_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "windows/twips.h"

namespace kl::windows {

namespace {

// Computed once during static initialisation; icons are 480 twips and warnings 300 twips square.
const int IconSide = pixelsFromTwips(480);
const int WarningSide = pixelsFromTwips(300);

QPixmap blank(int side) {
    QPixmap pixmap(side, side);
    // A new QPixmap's contents are undefined, so it is filled transparent; whatever is left
    // unpainted lets the warning show over another icon.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
}

void drawEnvelope(QPainter& painter, double s, const QColor& paper) {
    // With s = 100 the body spans x 8 to 92 and y 25 to 80. The flap runs from both top corners
    // down to (50, 58).
    const QRectF body(s * 0.08, s * 0.25, s * 0.84, s * 0.55);
    painter.setBrush(paper);
    painter.drawRect(body);
    painter.drawPolyline(QPolygonF{body.topLeft(), QPointF(s * 0.5, s * 0.58), body.topRight()});
}

} // namespace

QPixmap databasePicture() {
    QPixmap pixmap = blank(IconSide);
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = IconSide;
    const QRectF body(s * 0.18, s * 0.2, s * 0.64, s * 0.62);
    painter.setBrush(QColor(90, 140, 210));
    // The cylinder wall starts 0.08·s below the top. With s = 100 it spans y 28 to 82, the bottom
    // ellipse y 66 to 82, and the lighter top ellipse y 20 to 36, drawn last so it covers the
    // wall's upper edge.
    painter.drawRect(
        QRectF(body.left(), body.top() + s * 0.08, body.width(), body.height() - s * 0.08));
    painter.drawEllipse(QRectF(body.left(), body.bottom() - s * 0.16, body.width(), s * 0.16));
    painter.setBrush(QColor(150, 190, 240));
    painter.drawEllipse(QRectF(body.left(), body.top(), body.width(), s * 0.16));
    return pixmap;
}

QPixmap warningPicture() {
    QPixmap pixmap = blank(WarningSide);
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = WarningSide;
    painter.setBrush(QColor(230, 30, 30));
    painter.drawPolygon(QPolygonF{QPointF(s * 0.5, s * 0.05), QPointF(s * 0.95, s * 0.92),
                                  QPointF(s * 0.05, s * 0.92)});
    // A wider white pen draws the exclamation stroke and its dot over the red triangle.
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(s * 0.5, s * 0.35), QPointF(s * 0.5, s * 0.65));
    painter.drawPoint(QPointF(s * 0.5, s * 0.8));
    return pixmap;
}

QPixmap exportFolderPicture() {
    QPixmap pixmap = blank(IconSide);
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = IconSide;
    painter.setBrush(QColor(240, 200, 80));
    QPainterPath folder;
    folder.moveTo(s * 0.08, s * 0.25);
    folder.lineTo(s * 0.38, s * 0.25);
    folder.lineTo(s * 0.45, s * 0.33);
    folder.lineTo(s * 0.92, s * 0.33);
    folder.lineTo(s * 0.92, s * 0.8);
    folder.lineTo(s * 0.08, s * 0.8);
    folder.closeSubpath();
    painter.drawPath(folder);
    return pixmap;
}

QPixmap mailPicture() {
    QPixmap pixmap = blank(IconSide);
    QPainter painter(&pixmap);
    prepare(painter);
    drawEnvelope(painter, IconSide, QColor(250, 250, 235));
    return pixmap;
}

QPixmap mailSendPicture() {
    QPixmap pixmap = mailPicture();
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = IconSide;
    // NoPen leaves the green arrow without a black outline; it overlaps the envelope's lower edge
    // at 0.8·s.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 160, 0));
    painter.drawPolygon(QPolygonF{QPointF(s * 0.55, s * 0.62), QPointF(s * 0.98, s * 0.8),
                                  QPointF(s * 0.55, s * 0.98)});
    return pixmap;
}

QPixmap mailDisabledPicture() {
    QPixmap pixmap = mailPicture();
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = IconSide;
    // A red line, three pixels wide, crosses the envelope from 10% to 90% of the side, corner to
    // corner.
    painter.setPen(QPen(QColor(210, 0, 0), 3));
    painter.drawLine(QPointF(s * 0.1, s * 0.1), QPointF(s * 0.9, s * 0.9));
    return pixmap;
}

QPixmap repeatPicture() {
    QPixmap pixmap = blank(IconSide);
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = IconSide;
    const QRectF ring(s * 0.15, s * 0.15, s * 0.7, s * 0.7);
    painter.setPen(QPen(QColor(0, 120, 0), 3));
    // Qt arc angles are in sixteenths of a degree: two 150° arcs, from 30° and from 210°, leave
    // 30° gaps near the upper right and lower left, where the arrowheads are drawn.
    painter.drawArc(ring, 30 * 16, 150 * 16);
    painter.drawArc(ring, 210 * 16, 150 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 120, 0));
    painter.drawPolygon(QPolygonF{QPointF(s * 0.72, s * 0.12), QPointF(s * 0.9, s * 0.35),
                                  QPointF(s * 0.66, s * 0.36)});
    painter.drawPolygon(QPolygonF{QPointF(s * 0.28, s * 0.88), QPointF(s * 0.1, s * 0.65),
                                  QPointF(s * 0.34, s * 0.64)});
    return pixmap;
}

QPixmap notificationPicture() {
    QPixmap pixmap = blank(IconSide);
    QPainter painter(&pixmap);
    prepare(painter);
    const double s = IconSide;
    painter.setBrush(QColor(250, 210, 60));
    QPainterPath bell;
    bell.moveTo(s * 0.2, s * 0.72);
    // The two cubic curves mirror each other about x = 0.5·s, rising from a base at 0.72·s to a
    // crown at 0.15·s. The clapper is a circle of radius 0.07·s centred at 0.8·s.
    bell.cubicTo(s * 0.3, s * 0.6, s * 0.25, s * 0.15, s * 0.5, s * 0.15);
    bell.cubicTo(s * 0.75, s * 0.15, s * 0.7, s * 0.6, s * 0.8, s * 0.72);
    bell.closeSubpath();
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.8), s * 0.07, s * 0.07);
    return pixmap;
}

} // namespace kl::windows
