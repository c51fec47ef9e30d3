#pragma once
// The program's own icon (desktop/icons): the installed theme icon "tarnwell" when
// the desktop has it, else the sizes built into the program.
#include <QIcon>

QIcon AppIcon();
