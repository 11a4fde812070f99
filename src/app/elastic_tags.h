#pragma once

#include <QString>

namespace kl::app {

// A control's tag text as a small key-value store: entries "{key}=value~", keys found
// without regard to case, any other text allowed around them. A value cannot hold "~".

// Stores `value` under `key`; an existing entry is removed first, so it moves to the end.
void subTagPutVar(const QString& key, const QString& value, QString& tag);
// Reads the entry of `key`: found false and value empty when there is none.
void subTagGetVar(const QString& tag, const QString& key, bool& found, QString& value);

// A control's position and size in twips, as the elastic layout reads and sets them.
struct ElasticGeometry {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
};

// Records an anchor rule in `tag`: the code ("W" stretch width, "T" stretch height, "R" keep
// the distance to the right edge, "D" keep the distance to the bottom, any case and order)
// and the control's distances from the window's right and bottom edges, all in twips.
void recordElasticRule(QString& tag, const QString& anchorCode, float windowWidth,
                       float windowHeight, const ElasticGeometry& control);

// Applies the rule recorded in `tag` for a window of the given size. False, leaving
// `control` alone, when the tag holds no rule. The vertical rules take a further 900 twips
// off; widths and heights never go below 0, positions may.
bool applyElasticRule(const QString& tag, float windowWidth, float windowHeight,
                      ElasticGeometry& control);

} // namespace kl::app
