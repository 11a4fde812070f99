#pragma once

#include <QString>

class QWidget;

namespace kl::windows {

// The dynamic property that holds a control's tag text (see app/elastic_tags.h); other
// features keep their own keys in it beside the layout's.
inline constexpr char TagProperty[] = "Tag";

// Records the anchor rule of `control` ("W", "T", "R", "D" in any mix) in its tag, measured
// against its window as it is now. Call it from the window's load step, after placement.
void subElasticSetCtl(QWidget* control, const QString& anchorCode);

// Applies the recorded rules of every control of `window`, in creation order. A minimised
// window is left alone. Call it from the window's resize event.
void subElasticResize(QWidget* window);

} // namespace kl::windows
