/*
 * Paints a fixed 480 by 240 map behind the offset marker: a sea-coloured background, land masses
 * as ellipses, 23 faint hour lines, a dashed UTC line, and the -12, UTC and +12 labels along the
 * bottom. Offsets in hours map linearly to x from the middle. Latitude maps to y with 90 degrees
 * north at the top edge and 90 south at the bottom.
 */
#include "windows/time_zones/time_zone_map.h"

#include <QPainter>
#include <QPainterPath>

namespace kl::windows::time_zones {

namespace {

constexpr int MapWidth = 480;
constexpr int MapHeight = 240;
constexpr int HoursAcross = 24;

// A land mass as an ellipse: its centre in hours east of UTC and degrees north, and its
// half-extents in hours and degrees.
struct Land {
    double hours;
    double latitude;
    double halfHours;
    double halfLatitude;
};

constexpr Land Lands[] = {
    {-6.5, 45, 2.5, 22},  // North America
    {-4.0, -15, 1.4, 30}, // South America
    {1.5, 48, 1.8, 12},   // Europe
    {1.5, 5, 1.8, 28},    // Africa
    {7.0, 45, 4.0, 22},   // Asia
    {9.0, -25, 1.8, 12},  // Australia
    {11.5, -42, 0.4, 6},  // New Zealand
};

} // namespace

TimeZoneMap::TimeZoneMap(QWidget* parent) : QWidget(parent) {
    setFixedSize(MapWidth, MapHeight);
}

void TimeZoneMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x9c, 0xc8, 0xe8));
    const double hourWidth = double(width()) / HoursAcross;
    // Hour 0 sits in the middle and each hour is one twenty-fourth of the width: at 480 pixels an
    // hour is 20 pixels, so -6.5 hours lands at 240 - 130 = 110.
    const auto x = [&](double hours) {
        return width() / 2.0 + hours * hourWidth;
    };
    // 180 degrees span the height with north up: on 240 pixels, latitude 45 lands at 120 - 60 =
    // 60.
    const auto y = [&](double latitude) {
        return height() / 2.0 - latitude * height() / 180.0;
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x8a, 0xb0, 0x6a));
    for (const Land& land : Lands) {
        // The radii use the same scales as the centres, so halfHours 2.5 gives a 50-pixel
        // horizontal radius and halfLatitude 22 a vertical one of about 29 pixels.
        painter.drawEllipse(QPointF(x(land.hours), y(land.latitude)), land.halfHours * hourWidth,
                            land.halfLatitude * height() / 180.0);
    }
    painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
    // Lines are drawn at 1 to 23 hour widths from the left edge, which are the whole-hour offsets
    // -11 to +11 because the middle is 12 hours in; the two edges get no line.
    for (int hour = 1; hour < HoursAcross; ++hour)
        painter.drawLine(QPointF(hour * hourWidth, 0), QPointF(hour * hourWidth, height()));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1, Qt::DashLine));
    painter.drawLine(QPointF(x(0), 0), QPointF(x(0), height()));
    painter.setPen(QColor(0x30, 0x30, 0x30));
    // The UTC label is centred across the full width, so it sits under the dashed middle line.
    painter.drawText(QRectF(0, height() - 16, width(), 16), Qt::AlignCenter, QStringLiteral("UTC"));
    painter.drawText(QRectF(2, height() - 16, 40, 16), Qt::AlignLeft, QStringLiteral("-12"));
    painter.drawText(QRectF(width() - 42, height() - 16, 40, 16), Qt::AlignRight,
                     QStringLiteral("+12"));
}

} // namespace kl::windows::time_zones
