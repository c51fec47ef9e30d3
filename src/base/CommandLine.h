#pragma once
// The program's command line: switches written /NAME or -NAME (case-insensitive,
// ACTION carries a value after a colon) and plain parameters (the data folder).
// Indexes count from 1; params is the argument list without the program's path.
#include <string>
#include <vector>

using TParams = std::vector<std::string>;

// True if some parameter is the switch name (/quit, -QUIT and /Quit:now all are QUIT).
bool HasSwitch(const TParams& params, const std::string& name);

// Index of the first parameter after start that is the switch name; 0 when none.
int FindSwitch(const TParams& params, const std::string& name, int start);

// Text of parameter index after its first ':' (case kept); empty without a colon.
std::string SwitchValue(const TParams& params, int index);

// True when the parameter has the form of a switch: "-..." or "/NAME[:value]" with a
// name of letters only. Other parameters beginning with '/' are absolute paths.
bool IsSwitchForm(const std::string& param);

// The n-th non-empty parameter that is not of switch form; empty when none.
std::string PlainParam(const TParams& params, int n);
