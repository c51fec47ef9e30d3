#pragma once
// The three requests a second start hands to the running instance, as text lines on
// the per-user local socket: "SHOW", "ACTION <code>" and "QUIT". The running instance
// greets every connection with its title (ProductTitle), so that a socket of another
// program is never mistaken for it.
#include <optional>
#include <string>
#include <vector>
#include "base/Product.h"

enum class TInstanceRequestKind { Show, Action, Quit };

struct TInstanceRequest {
  TInstanceRequestKind Kind = TInstanceRequestKind::Show;
  int Code = 0;  // the action code of an Action request, 0 to 255
};

// The greeting line of a running instance (its title).
inline constexpr const char* InstanceGreeting = ProductTitle;

// The requests of a second start's command line: one Action per ACTION switch, in
// order, each code masked to its low 7 bits; else Quit with QUIT; else Show.
std::vector<TInstanceRequest> RequestsFromCommandLine(const std::vector<std::string>& params);

// The line of a request, without its line end.
std::string FormatInstanceRequest(const TInstanceRequest& request);
// A request from a line (line end already removed); none for anything else. An
// action code keeps its low byte.
std::optional<TInstanceRequest> ParseInstanceRequest(const std::string& line);
