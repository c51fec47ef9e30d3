/*
 * Decides whether the machine is online from the kernel's routing tables. IsOnline reads both
 * /proc files; a file that cannot be read gives empty text and so no route. HasDefaultRoute is
 * true when either table has a default route that is up, not a reject route and not on "lo". Lines
 * with too few fields are skipped.
 */
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Desktop.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Flags field in hex; 0 (not up) when unreadable.
unsigned long HexFlags(const std::string& text) {
  try {
    // The field is parsed as hex, so "0003" gives 3, which has the up bit set.
    return std::stoul(text, nullptr, 16);
  } catch (...) {
    return 0;
  }
}

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

// /proc/net/route: "Iface Destination Gateway Flags ... Mask ...", hex fields.
bool HasIpv4Default(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  // Only the IPv4 table has a title line; the IPv6 table starts with routes.
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    const unsigned long fl = HexFlags(flags);
    // The default route has an all-zero destination and mask.
    if (iface != "lo" && dest == "00000000" && mask == "00000000" && (fl & kRouteUp) && !(fl & kRouteReject))
      return true;
  }
  return false;
}

// /proc/net/ipv6_route: dest, dest prefix, src, src prefix, next hop, metric,
// refcnt, use, flags, device.
bool HasIpv6Default(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string dest, destLen, src, srcLen, hop, metric, refcnt, use, flags, iface;
    if (!(f >> dest >> destLen >> src >> srcLen >> hop >> metric >> refcnt >> use >> flags >> iface))
      continue;
    const unsigned long fl = HexFlags(flags);
    // The IPv6 default is 32 zero hex digits with prefix length 00, that is ::/0.
    if (iface != "lo" && dest == std::string(32, '0') && destLen == "00" && (fl & kRouteUp) &&
        !(fl & kRouteReject))
      return true;
  }
  return false;
}

}  // namespace

bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes) {
  return HasIpv4Default(ipv4Routes) || HasIpv6Default(ipv6Routes);
}

bool IsOnline() { return HasDefaultRoute(ReadAll("/proc/net/route"), ReadAll("/proc/net/ipv6_route")); }
