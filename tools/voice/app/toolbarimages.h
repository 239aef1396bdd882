// voicebench's tool bar of 48 x 48 true-colour buttons: each image list is one 24-bit strip of
// button images whose first pixel gives the colour that stays transparent.
#pragma once

#include <QImage>

class QToolBar;

namespace voicebench {

inline constexpr int kToolbarNormalImages = 135;  // also the hot images
inline constexpr int kToolbarDisabledImages = 134;

// The strip of a bitmap id (New, Open, Save, Build, Download, Quit); a null image for another id.
QImage ToolbarBitmap(int id);

// Gives the tool bar's buttons, in order, their normal, hot and (unless disabledId is 0)
// disabled images; false at the first strip that cannot be loaded.
bool LoadTrueColorImages(QToolBar* bar, int buttonSize, int normalId, int hotId, int disabledId);

} // namespace voicebench
