#pragma once
// The program's pictures, drawn with QPainter at run time so they stay sharp at
// 16x16 and at double size, and read on light and dark themes alike (light
// fills with dark outlines, coloured badges with a light halo).
#include <QIcon>
#include <QImage>

#include "present/TrayColors.h"

namespace Icons {

// Row and header pictures, numbers 0..18 as the message list uses them.
QIcon MessageIcon(int number);
// Pop icons 0..9 (tray states and account tabs), as a 16x16 image at scale 1
// or a 32x32 image at scale 2.
QImage PopImage(int number, int scale = 1);
QIcon PopIcon(int number);

// A tray frame with the count drawn on the account colour: pop icon 1, then an
// ellipse (count below 10) or a rectangle in the box 3,1 - 15,12, the count in
// white or black by IsDarkColor; pure lime pixels are transparent.
QImage DrawCountIcon(int count, TColorValue colour, int scale = 1);

// A checking frame: pop icon 0 with pop icon 6, 7 or 8 tinted in the account colour.
QImage DrawCheckingFrame(int popFrame, TColorValue colour, int scale = 1);

// Replaces every pixel differing from the bottom-left one by the colour tinted
// at that pixel's red level, keeping its transparency.
void TintImage(QImage& image, TColorValue colour);

// Pictures of the commands.
enum TCommandIcon {
  cmdPreview,
  cmdDelete,
  cmdBlock,
  cmdAllow,
  cmdNew,
  cmdSpam,
  cmdCheck,
  cmdCheckAll,
  cmdToTray,
  cmdMailClient,
  cmdMarkViewed,
  cmdMarkSpam,
  cmdUnmarkSpam
};
QIcon CommandIcon(TCommandIcon which);

// An icon holding the 16 and 32 pixel forms of an image generator.
QIcon TwoSizes(const QImage& small, const QImage& large);

}  // namespace Icons
