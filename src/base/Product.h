#pragma once
// The product's name and version as the user sees it: the title of the windows and
// notifications, the greeting of a running instance, and the base name of the
// program's own files ("Tarnwell 1.0.ini", "Tarnwell 1.0.customize"). Those file
// names are on users' disks, so the text never changes with a release.

// The title as a string literal, for names built at compile time.
#define TARNWELL_PRODUCT_TITLE "Tarnwell 1.0"

inline constexpr const char* ProductTitle = TARNWELL_PRODUCT_TITLE;

// What --version prints under the program's name, in both programs: the copyright
// holder, the licence and the absence of a warranty.
inline constexpr const char* ProductLicenceNotice =
    "Copyright (C) 2026 the Tarnwell developers.\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
