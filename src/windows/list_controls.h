#pragma once

#include <QString>

class QComboBox;
class QListWidget;

namespace kl::base {
class ErrorReporter;
}

namespace kl::windows {

// Finds the first entry of a combo box (or list box) whose whole text equals `search`
// without regard to case, or, with `byText` false, whose item data (Qt::UserRole) equals
// `search` read as a whole number. found/index give the match (false and -1 without one).
// With `select` set the match is selected, or the first entry when nothing matched; an empty
// control stays empty. Selecting raises the control's change signal as a user's choice does.
// A search text that is no number shows the "ERROR - subComboFindItem" box through
// `reporter` and the search goes on for item data 0.
void subComboFindItem(base::ErrorReporter& reporter, bool byText, const QString& search,
                      bool select, QComboBox* combo, bool& found, qint32& index);
void subListComboFindItem(base::ErrorReporter& reporter, bool byText, const QString& search,
                          bool select, QListWidget* list, bool& found, qint32& index);

} // namespace kl::windows
