#pragma once

#include <QString>

namespace kl::model {

// One row of a two-column list: a name and its value.
struct NamePair {
    QString Name;
    QString Value;
};

} // namespace kl::model
