#pragma once
// tarnwell-cli trust-certificate: shows the certificate an account's server presents and,
// when the system does not trust it, trusts that one certificate for the account once the
// user gives its SHA-256 fingerprint back (so what is stored is what the user compared).
//   tarnwell-cli trust-certificate ACCOUNT [--fingerprint SHA256] [DATAFOLDER]
//   tarnwell-cli trust-certificate ACCOUNT --forget [DATAFOLDER]
#include <iosfwd>
#include <string>
#include <vector>

// ACCOUNT is the account's number or name. Exit 0 when the certificate was trusted or
// forgotten, or the system trusts the server's; 1 when nothing was stored (an untrusted
// certificate without a matching --fingerprint, a failed connection); 2 wrong arguments.
int TrustCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const TrustUsage;
