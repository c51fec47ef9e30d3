/*
 * Turns the mail accounts found in Thunderbird, Evolution or GNOME Online Accounts into accounts
 * of the program. ReadImportSources reads each requested source through ReadSource into local
 * lists, so a failure leaves the caller's candidates and notes untouched. ImportAccounts narrows
 * the candidates with Chosen, skips the unusable and already present ones, then adds, fills and
 * saves the rest one by one, and updates the window and check timers once at the end. It refuses
 * to run while main.Run.Busy reports work. DescribeImportLine turns each resulting line into
 * printable text.
 */
#include "commands/AccountImport.h"

#include <filesystem>

#include "base/IniFile.h"
#include "base/TextUtils.h"
#include "check/CheckScheduler.h"
#include "platform/EvolutionSettings.h"
#include "platform/MailProfiles.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"

namespace {

// False for an empty path; a filesystem error is caught in ec and also reads as not a folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// True for anything that exists, a folder included; an error while checking reads as absent.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The profile folder a Thunderbird folder stands for: the folder itself when it holds
// prefs.js, else the default profile of the profiles.ini in it.
std::string ThunderbirdProfileOf(const std::string& folder) {
  // When neither file is there the folder itself is returned, and the caller's IsFolder check
  // decides whether it counts as found.
  if (IsFile(folder + "/prefs.js") || !IsFile(folder + "/profiles.ini")) return folder;
  return DefaultThunderbirdProfileIn(folder);
}

// Reads one source. found: the source is there at all.
bool ReadSource(TImportFrom source, const TImportRequest& request, std::vector<TImportCandidate>& out,
                bool& found, std::string& error) {
  if (source == TImportFrom::Goa) return ReadGoaAccounts(out, found, error);
  if (source == TImportFrom::Thunderbird) {
    std::string profile = request.ThunderbirdFolder.empty() ? FindThunderbirdProfile()
                                                            : ThunderbirdProfileOf(request.ThunderbirdFolder);
    // An empty profile path, as from a search that found nothing, counts as not found rather than
    // as a read error.
    found = IsFolder(profile);
    if (!found) {
      error = request.ThunderbirdFolder.empty() ? "no Thunderbird profile was found"
                                                : "no Thunderbird profile in " + request.ThunderbirdFolder;
      return false;
    }
    return ReadThunderbirdAccounts(profile, out, error);
  }
  const std::string folder =
      request.EvolutionFolder.empty() ? EvolutionSourcesFolder() : request.EvolutionFolder;
  found = IsFolder(folder);
  if (!found) {
    error = "no Evolution account sources in " + (folder.empty() ? std::string("(no home folder)") : folder);
    return false;
  }
  // Remembers where this call's candidates start, so the default marking below leaves any read
  // from another source alone.
  const size_t first = out.size();
  if (!ReadEvolutionAccounts(folder, out, error)) return false;
  // Evolution names its default account in the desktop's settings, which belong to the
  // desktop's own sources folder only.
  if (request.EvolutionFolder.empty()) {
    const std::string uid = EvolutionDefaultMailAccount();
    // Every Evolution candidate's Default is overwritten: only the one whose Key equals the
    // desktop's uid stays marked, and an empty uid marks none.
    for (size_t i = first; i < out.size(); ++i) out[i].Default = !uid.empty() && out[i].Key == uid;
  }
  return true;
}

// A matching GNOME Online Accounts id decides at once; otherwise server, port and login must all
// agree, so accounts with different ids can still match on those.
bool SameAccount(const TAccountItem& a, const TImportCandidate& c) {
  if (!c.GoaAccount.empty() && a.GoaAccount == c.GoaAccount) return true;
  return SameText(a.Server, c.Server) && a.Port == c.Port && a.Login == c.Login;
}

// A name for the new account: the source's name without the characters an account
// name cannot hold, else login@server; made different from every present name, as
// the junk file of an account is named after it.
std::string NewAccountName(const TPopMain& main, const TImportCandidate& c) {
  std::string base = TrimBlanks(CleanFileName(c.Name), " \t");
  // With no login the server alone is used.
  if (base.empty())
    base = TrimBlanks(CleanFileName(c.Login.empty() ? c.Server : c.Login + "@" + c.Server), " \t");
  if (base.empty()) base = "NoName";
  auto taken = [&](const std::string& name) {
    for (int i = 0; i < main.Accounts.Count(); ++i)
      if (SameText(main.Accounts.Items(i).Name, name)) return true;
    return false;
  };
  std::string name = base;
  // Suffixes count from 2: with "Work" and "Work (2)" present, both are found taken and the result
  // is "Work (3)". Each try scans every account.
  for (int k = 2; taken(name); ++k) name = base + " (" + std::to_string(k) + ")";
  return name;
}

// Wording of the skip reason for a source's account kind; kind "nntp", for example, gives "a nntp
// account".
std::string KindText(const std::string& kind) {
  if (SameText(kind, "imap") || SameText(kind, "imapx")) return "an IMAP account";
  if (SameText(kind, "none") || SameText(kind, "local") || SameText(kind, "maildir") ||
      SameText(kind, "mbox"))
    return "local folders";
  if (kind.empty()) return "an account without a server";
  return "a " + kind + " account";
}

// The candidates that are taken into account: all, or each source's default (the one
// marked so, else its first POP3 account).
std::vector<const TImportCandidate*> Chosen(const std::vector<TImportCandidate>& candidates,
                                            bool defaultOnly) {
  // The pointers point into candidates and stay valid only while that vector is unchanged.
  std::vector<const TImportCandidate*> out;
  for (const auto& c : candidates) {
    if (!defaultOnly) {
      out.push_back(&c);
      continue;
    }
    bool taken = false;
    for (const auto* o : out) taken = taken || o->Source == c.Source;
    // A source whose pick is already in out is passed over, so each source gives at most one
    // candidate, in the order its first candidate appears.
    if (taken) continue;
    const TImportCandidate* pick = nullptr;
    for (const auto& d : candidates)
      if (d.Source == c.Source && d.Default) pick = pick ? pick : &d;
    for (const auto& d : candidates)
      if (!pick && d.Source == c.Source && (d.Pop3 || d.Imap || !d.GoaAccount.empty())) pick = &d;
    if (pick) out.push_back(pick);
  }
  return out;
}

}  // namespace

bool ReadImportSources(const TImportRequest& request, std::vector<TImportCandidate>& candidates,
                       std::vector<std::string>& notes, std::string& error) {
  // Goa is read only when asked for alone; Both reads Thunderbird, then Evolution.
  std::vector<TImportFrom> sources;
  if (request.From == TImportFrom::Goa) sources.push_back(TImportFrom::Goa);
  if (request.From == TImportFrom::Thunderbird || request.From == TImportFrom::Both)
    sources.push_back(TImportFrom::Thunderbird);
  if (request.From == TImportFrom::Evolution || request.From == TImportFrom::Both)
    sources.push_back(TImportFrom::Evolution);
  std::vector<TImportCandidate> read;
  std::vector<std::string> missing;
  for (TImportFrom source : sources) {
    bool found = false;
    std::string reason;
    if (ReadSource(source, request, read, found, reason)) continue;
    // A source that is there but fails, or the only requested source being absent, ends the whole
    // read; an absent source among two becomes a note.
    if (found || sources.size() == 1) {
      error = reason;
      return false;
    }
    missing.push_back(reason);
  }
  // Reached with every source absent only when two were requested; their reasons are joined with
  // "; ".
  if (missing.size() == sources.size()) {
    error = missing.front();
    for (size_t i = 1; i < missing.size(); ++i) error += "; " + missing[i];
    return false;
  }
  candidates.insert(candidates.end(), read.begin(), read.end());
  notes.insert(notes.end(), missing.begin(), missing.end());
  return true;
}

bool ImportAccounts(TPopMain& main, const std::vector<TImportCandidate>& candidates, bool defaultOnly,
                    TImportResult& result, const TImportProgress& progress) {
  if (main.Run.Busy.Any()) return false;
  const std::vector<const TImportCandidate*> chosen = Chosen(candidates, defaultOnly);
  // Account numbers count from 1, so the first account this call adds gets Count()+1; it marks
  // where the new ones start afterwards.
  const int firstNew = main.Accounts.Count() + 1;
  int done = 0;
  for (const TImportCandidate* c : chosen) {
    TImportLine line;
    line.Account = *c;
    const bool goa = !c->GoaAccount.empty();
    // The skip reasons are tried in this order and only the first that applies is recorded.
    if (goa && c->GoaSignIn.empty()) {
      line.Reason = "it signs in neither with a token nor with a password";
    } else if (!c->Pop3 && !c->Imap && !goa) {
      line.Reason = KindText(c->Kind) + ", not POP3 or IMAP";
    } else if (c->Server.empty()) {
      line.Reason = "no incoming server";
    } else {
      // The count grows as accounts are added, so a candidate repeating one added earlier in this
      // same call is also skipped as already present; the loop stops at the first match.
      for (int n = 1; n <= main.Accounts.Count() && !line.Number; ++n)
        if (SameAccount(main.Account(n), *c)) line.Number = n;
      if (line.Number) line.Reason = "already present as account " + std::to_string(line.Number);
    }
    if (line.Reason.empty()) {
      // The defaults of an account section, then what the source says.
      TAccountItem defaults;
      // defaults receives what ReadAccountSection gives for section 1 of a default-constructed
      // TIniFile; only some of its fields are copied below.
      ReadAccountSection(TIniFile(), 1, defaults);
      // Made before Add, against the accounts present at that moment.
      line.Name = NewAccountName(main, *c);
      TAccountItem& a = main.Accounts.Add();
      a.Name = line.Name;
      a.Server = c->Server;
      a.Port = c->Port;
      a.Login = c->Login;
      // GNOME Online Accounts offers its mail accounts over IMAP.
      const bool imap = c->Imap || goa;
      a.Protocol = imap ? "IMAP" : "POP3";
      if (imap) {
        a.Folder = "INBOX";
        a.JunkAction = defaults.JunkAction;
        a.Push = defaults.Push;
      }
      // An empty TLS becomes "starttls"; below, an SMTP port of 0 or less and an empty SMTP
      // security take the defaults.
      a.TLS = c->TLS.empty() ? "starttls" : c->TLS;
      a.SMTPServer = c->SMTPServer;
      a.SMTPPort = c->SMTPPort > 0 ? c->SMTPPort : defaults.SMTPPort;
      a.SMTPSecurity = c->SMTPSecurity.empty() ? defaults.SMTPSecurity : c->SMTPSecurity;
      a.SMTPAuth = c->SMTPAuth;
      a.Color = ColorToAccountText(0x0000FF);
      a.Interval = defaults.Interval;
      a.Enabled = false;  // until its password is entered
      if (goa) {
        // The token or password comes from GNOME Online Accounts at each login.
        a.GoaAccount = c->GoaAccount;
        a.SignIn = c->GoaSignIn;
        a.OAuthProvider = c->GoaSignIn == "oauth2" ? "goa" : "";
        a.Enabled = true;
      }
      // Add appended the account, so its number is the new count and its index n - 1.
      const int n = main.Accounts.Count();
      if (SaveAccount(main, n)) {
        BindProtocol(main, n);
        line.Imported = true;
        line.Number = n;
      } else {
        // A failed save removes the account again, so the list holds only saved accounts; the line
        // counts as skipped as well as unsaved.
        main.Accounts.Delete(n - 1);
        line.Reason = "the settings file could not be written";
        ++result.Unsaved;
      }
    }
    (line.Imported ? result.Imported : result.Skipped)++;
    result.Lines.push_back(std::move(line));
    ++done;
    // total is the number of chosen candidates, which with defaultOnly is at most one per source.
    if (progress) progress(done, static_cast<int>(chosen.size()), result.Imported);
  }

  // True only when some account was added and saved, as failed ones were deleted; the window is
  // updated once for all of them and shows the first new one.
  if (main.Accounts.Count() >= firstNew) {
    for (int n = firstNew; n <= main.Accounts.Count(); ++n) main.UI.AddAccountTab(n);
    main.UI.EnableAccountFields(true);
    main.Changed(TStateChange::Accounts);
    main.UI.ShowAccountPage(firstNew);
    SetupAccountTimers(main);
    main.UI.UpdateTrayIcon();
    // With accounts there is nothing left to welcome the user to.
    main.Run.FirstRun = false;
  }
  // True even when every candidate was skipped; false only for the busy refusal.
  return true;
}

std::string DescribeImportLine(const TImportLine& line) {
  const TImportCandidate& c = line.Account;
  // The port is shown only when the server is named and the port is positive.
  const std::string server = !c.Server.empty() && c.Port > 0 ? ServerFieldText(c.Server, c.Port) : c.Server;
  const std::string where = c.Login.empty() ? server : c.Login + "@" + server;
  // An imported line shows the name it was given; a skipped one the source's name, or its Key when
  // that is empty.
  const std::string name = line.Imported ? line.Name : (c.Name.empty() ? c.Key : c.Name);
  if (line.Imported && !c.GoaAccount.empty())
    return "imported: " + name + " (IMAP " + where + ", TLS " + c.TLS + "; SMTP " + c.SMTPServer + ":" +
           std::to_string(c.SMTPPort) + ", " + c.SMTPSecurity + "; " +
           (c.GoaSignIn == "oauth2" ? "OAuth2 token" : "password") + " from " + c.Source + ") as account " +
           std::to_string(line.Number);
  if (line.Imported)
    return "imported: " + name + " (" + where + (c.Imap ? ", IMAP" : "") + ", TLS " + line.Account.TLS + ") from " + c.Source +
           " as account " + std::to_string(line.Number);
  // The address part is left out when the candidate has no server.
  return "skipped: " + name + (c.Server.empty() ? "" : " (" + where + ")") + " from " + c.Source + ": " +
         line.Reason;
}
