// Stand-ins for the notification plug-in calls until the plug-in loader provides
// them; weak, so the loader's own definitions replace them without a clash.
#include "mail/Plugins.h"

__attribute__((weak)) void NotifyPluginsMessage(TPopMain&, const std::string&, const std::string&,
                                                const std::string&, double, bool, bool, bool, bool) {}
__attribute__((weak)) void NotifyPluginsBody(TPopMain&, const std::string&, const std::string&) {}
