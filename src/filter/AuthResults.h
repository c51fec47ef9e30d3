#pragma once
// The verdict of the receiving server on a message's sender, as it recorded it in an
// Authentication-Results header (RFC 8601): a challenge never goes to a sender whom the
// account's own server found forged, so it cannot land on an innocent third party.
#include <string>
#include <vector>

struct TAuthVerdict {
  bool Failed = false;  // dmarc=fail, or spf=fail without an aligned passing DKIM signature
  std::string Why;      // what failed, for the log ("dmarc=fail")
};

// headers are the values of every Authentication-Results header of the message, topmost
// first. The account's own server adds its header on top: that one is read, unless
// authServId is set, when the topmost header of that authserv-id is read (none: no
// verdict). Headers below it may come from anyone, the sender included, and count for
// nothing. senderAddress is the From address the signature must align with.
TAuthVerdict AuthenticationVerdict(const std::vector<std::string>& headers, const std::string& authServId,
                                   const std::string& senderAddress);
