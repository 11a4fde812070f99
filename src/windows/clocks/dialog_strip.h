#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;
class QString;

namespace kl::windows::clocks {

// The top strip of the clock dialogs: the heading `lblHeading` in the sub-heading colours,
// then `cancel` drawn as a warm button and `action` as a green one. The dialog itself takes
// the content colour.
QHBoxLayout* dialogTopStrip(QDialog* dialog, const QString& heading, QPushButton* cancel,
                            QPushButton* action);

} // namespace kl::windows::clocks
