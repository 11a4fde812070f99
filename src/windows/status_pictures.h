#pragma once

#include <QPixmap>

namespace kl::windows {

// The main window's status pictures, drawn rather than shipped, beside the lamp pictures.
// Icons are 480 twips square, warnings 300 twips.
QPixmap databasePicture();
// A red warning triangle, laid over the corner of the icon it warns about.
QPixmap warningPicture();
// A folder: the export folders.
QPixmap exportFolderPicture();
// An envelope: plain for mail on, with an arrow for mail being sent, crossed out for alarm
// mail switched off after an alarm.
QPixmap mailPicture();
QPixmap mailSendPicture();
QPixmap mailDisabledPicture();
// Two arrows in a circle: the repeat schedule is on.
QPixmap repeatPicture();
// A bell: the event notification manager.
QPixmap notificationPicture();

} // namespace kl::windows
