#pragma once

class QWidget;

namespace kl::windows {

// Puts a full-size window at the fixed place every such window starts from: left 0, top 0,
// 12000 by 8055 twips.
void subMDIChildLocate(QWidget* window);

} // namespace kl::windows
