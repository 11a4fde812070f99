#pragma once

#include <QWidget>

namespace kl::windows::time_zones {

// The world map behind the offset marker: 24 hours of offset across its width, UTC in its
// middle, an hour band for each hour and the land masses drawn roughly where their hours are.
class TimeZoneMap final : public QWidget {
public:
    explicit TimeZoneMap(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kl::windows::time_zones
