/*
 * Works out the shared list service's base address from the options and posts the pending blocked
 * addresses to it as one form.
 */
#include "store/SharedListPost.h"

#include <vector>

#include "mail/Http.h"
#include "state/PopMain.h"

std::string SharedListBase(const TPopMain& main) {
  std::string base = main.Settings.SharedListHost;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

bool SubmitBlockedEntries(TPopMain& main) {
  const std::string base = SharedListBase(main);
  if (base.empty()) return false;
  // One field per entry, named by its position from 0.
  std::vector<THttpField> fields;
  for (size_t i = 0; i < main.Lists.PendingBlocked.size(); ++i)
    fields.emplace_back(std::to_string(i), main.Lists.PendingBlocked[i]);
  return HttpPostForm(base + "/spampost/verify_data.php", fields, &main.UI);
}
