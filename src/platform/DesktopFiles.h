#pragma once
// The temporary folder.
#include <string>

// The system's temporary folder ($TMPDIR, else /tmp) with a trailing "/".
std::string GetTempDirectory();
