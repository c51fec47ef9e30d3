#include "store/MailListing.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/FileLayer.h"
#include "base/TextUtils.h"
#include "model/AccountItem.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/CheckJournal.h"

namespace {
constexpr char kListingMagic[] = "TarnwellListing 1\n";
// The most messages a listing file may hold: more than any mailbox reaches, few enough
// that a hostile count cannot make the reader reserve without end.
constexpr uint64_t kMaxListed = 10'000'000;

enum : uint32_t {
  kIgnored = 1u << 0,
  kAttachment = 1u << 1,
  kAllowed = 1u << 2,
  kImportant = 1u << 3,
  kSpam = 1u << 4,
  kProtected = 1u << 5,
};

uint64_t ListingFnv1a(const char* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 1099511628211ull;
  }
  return h;
}

std::string ListingHex16(uint64_t v) {
  static const char* const digits = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[i] = digits[v & 15];
  return out;
}

// The account the listing belongs to: the same mailbox, whatever else was edited.
// An IMAP account's mailbox is one folder of the server: another folder is another mailbox.
std::string ListingIdentity(const TAccountItem& a) {
  std::string identity = a.Protocol + '\n' + a.Server + '\n' + std::to_string(a.Port) + '\n' + a.Login;
  if (a.Protocol == "IMAP") identity += '\n' + (a.Folder.empty() ? std::string("INBOX") : a.Folder);
  return identity;
}

// Where the encoder's bytes go: into a string, or only through the checksum (to see
// whether the file would change without building it).
struct TListingStringSink {
  std::string& Out;
  void Add(const char* p, size_t n) { Out.append(p, n); }
};
struct TListingHashSink {
  uint64_t Hash = 1469598103934665603ull;
  void Add(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      Hash ^= static_cast<unsigned char>(p[i]);
      Hash *= 1099511628211ull;
    }
  }
};

template <class TSink>
void PutListingNumber(TSink& out, uint64_t v, char end = ' ') {
  char buffer[24];
  char* p = buffer + sizeof buffer;
  *--p = end;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  out.Add(p, static_cast<size_t>(buffer + sizeof buffer - p));
}
template <class TSink>
void PutListingText(TSink& out, const std::string& text) {
  PutListingNumber(out, text.size(), ':');
  out.Add(text.data(), text.size());
}

template <class TSink>
void EncodeListing(const TAccountItem& a, TSink& out) {
  out.Add(kListingMagic, sizeof kListingMagic - 1);
  PutListingText(out, ListingIdentity(a));
  const int count = a.Mail ? a.Mail->Count() : 0;
  out.Add("\n", 1);
  PutListingNumber(out, static_cast<uint64_t>(count));
  out.Add("\n", 1);
  for (int i = 0; i < count; ++i) {
    const TMailItem& m = a.Mail->Items(i);
    uint32_t flags = 0;
    if (m.Ignored) flags |= kIgnored;
    if (m.Attachment) flags |= kAttachment;
    if (m.Allowed) flags |= kAllowed;
    if (m.Important) flags |= kImportant;
    if (m.Spam) flags |= kSpam;
    if (m.Protected) flags |= kProtected;
    PutListingNumber(out, static_cast<uint64_t>(std::max<int32_t>(m.MsgNum, 0)));
    PutListingNumber(out, static_cast<uint64_t>(std::max<int32_t>(m.Size, 0)));
    PutListingNumber(out, m.Priority);
    PutListingNumber(out, flags);
    for (const std::string* text :
         {&m.From, &m.To, &m.FromAddress, &m.ReplyTo, &m.Subject, &m.Date, &m.MsgKey, &m.UID})
      PutListingText(out, *text);
    out.Add("\n", 1);
  }
}

// Reads what the Put functions wrote; every read checks the bounds, and one failure
// fails the rest.
class TListingReader {
 public:
  TListingReader(const char* data, size_t size) : FData(data), FSize(size) {}
  bool Ok() const { return FOk; }
  bool AtEnd() const { return FPos == FSize; }

  uint64_t Number(char end = ' ') {
    uint64_t v = 0;
    size_t digits = 0;
    while (FOk && FPos < FSize && FData[FPos] >= '0' && FData[FPos] <= '9') {
      if (++digits > 19) return Fail();
      v = v * 10 + static_cast<uint64_t>(FData[FPos++] - '0');
    }
    if (!FOk || digits == 0 || FPos >= FSize || FData[FPos] != end) return Fail();
    ++FPos;
    return v;
  }
  std::string Text() {
    const uint64_t n = Number(':');
    if (!FOk || n > FSize - FPos) {
      Fail();
      return {};
    }
    std::string out(FData + FPos, static_cast<size_t>(n));
    FPos += static_cast<size_t>(n);
    return out;
  }
  void Text(std::string& into) {
    const uint64_t n = Number(':');
    if (!FOk || n > FSize - FPos) {
      Fail();
      return;
    }
    into.assign(FData + FPos, static_cast<size_t>(n));
    FPos += static_cast<size_t>(n);
  }
  bool Literal(const char* text) {
    const size_t n = std::strlen(text);
    if (!FOk || n > FSize - FPos || std::memcmp(FData + FPos, text, n) != 0) return Fail() != 0;
    FPos += n;
    return true;
  }

 private:
  uint64_t Fail() {
    FOk = false;
    return 0;
  }
  const char* FData;
  size_t FSize;
  size_t FPos = 0;
  bool FOk = true;
};

// The body of the file (everything before the checksum line) and its digest.
bool SplitListingChecksum(std::string_view bytes, size_t& bodySize, uint64_t& digest) {
  // The last line: "sum " + 16 hex digits + "\n".
  constexpr size_t kTail = 4 + 16 + 1;
  if (bytes.size() < kTail || bytes.compare(bytes.size() - kTail, 4, "sum ") != 0 || bytes.back() != '\n')
    return false;
  bodySize = bytes.size() - kTail;
  digest = ListingFnv1a(bytes.data(), bodySize);
  return bytes.compare(bodySize + 4, 16, ListingHex16(digest)) == 0;
}

// A listing file mapped read-only (it may be megabytes): the page cache's own pages,
// neither cleared nor copied into a buffer first. Empty when the file cannot be read
// or is larger than any listing. The program replaces a listing only by renaming a new
// file over it, so the mapped file never shrinks under the reader.
class TListingFileView {
 public:
  explicit TListingFileView(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (int64_t{1} << 32)) {
      void* p =
          ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (p != MAP_FAILED) {
        FData = static_cast<const char*>(p);
        FSize = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~TListingFileView() {
    if (FData) ::munmap(const_cast<char*>(FData), FSize);
  }
  TListingFileView(const TListingFileView&) = delete;
  TListingFileView& operator=(const TListingFileView&) = delete;
  std::string_view Bytes() const { return {FData ? FData : "", FSize}; }

 private:
  const char* FData = nullptr;
  size_t FSize = 0;
};
}  // namespace

std::string MailListingFileName(const TPopMain& main, int n) {
  std::string ids = ViewedIdsFileName(main, n);
  return ids.substr(0, ids.size() - 4) + ".list";
}

std::string EncodeMailListing(const TAccountItem& a) {
  std::string out;
  out.reserve(256 + static_cast<size_t>(a.Mail ? a.Mail->Count() : 0) * 256);
  TListingStringSink sink{out};
  EncodeListing(a, sink);
  out += "sum " + ListingHex16(ListingFnv1a(out.data(), out.size())) + "\n";
  return out;
}

// What one listing file gives: its messages (with viewed and new marks) and digest.
// Outside the file's private names: a listing read in the background (TListingLoad,
// known to other files by name) holds one.
struct TRestoredListing {
  bool Ok = false;
  bool DigestOnly = false;  // Mail was not read: only Digest counts
  TMailItems Mail;
  uint64_t Digest = 0;
};

namespace {

// The file's first lines: its kind and the account it belongs to.
bool ReadListingHead(TListingReader& in, const std::string& identity) {
  return in.Literal(kListingMagic) && in.Text() == identity && in.Literal("\n");
}

// Decodes bytes for the account named by identity; nothing touches a live account.
TRestoredListing DecodeListing(std::string_view bytes, const std::string& identity) {
  TRestoredListing out;
  size_t bodySize = 0;
  uint64_t digest = 0;
  if (!SplitListingChecksum(bytes, bodySize, digest)) return out;
  TListingReader in(bytes.data(), bodySize);
  if (!ReadListingHead(in, identity)) return out;
  const uint64_t count = in.Number();
  if (!in.Ok() || count > kMaxListed || !in.Literal("\n")) return out;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t number = in.Number();
    const uint64_t size = in.Number();
    const uint64_t priority = in.Number();
    const uint64_t flags = in.Number();
    if (!in.Ok() || number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || priority > 4 || flags > 63)
      return TRestoredListing{};
    TMailItem& m = out.Mail.Add();
    m.MsgNum = static_cast<int32_t>(number);
    m.Size = static_cast<int32_t>(size);
    m.Priority = static_cast<uint8_t>(priority);
    m.Ignored = flags & kIgnored;
    m.Attachment = flags & kAttachment;
    m.Allowed = flags & kAllowed;
    m.Important = flags & kImportant;
    m.Spam = flags & kSpam;
    m.Protected = flags & kProtected;
    for (std::string* text :
         {&m.From, &m.To, &m.FromAddress, &m.ReplyTo, &m.Subject, &m.Date, &m.MsgKey, &m.UID})
      in.Text(*text);
    if (!in.Literal("\n")) return TRestoredListing{};
  }
  if (!in.Ok() || !in.AtEnd()) return TRestoredListing{};
  out.Ok = true;
  out.Digest = digest;
  return out;
}

// What reading the listing at start needs, taken from the account on the calling thread.
struct TListingSource {
  std::string Path;
  std::string Owner;                          // ListingIdentity of the account
  std::unordered_set<std::string> Viewed;     // the viewed keys, folded (SameText)
  std::unordered_set<std::string> Journaled;  // unique ids in the check journal
  bool DigestOnly = false;                    // the checksum alone, not the messages
};

TListingSource ListingSourceOf(TPopMain& main, int n, bool digestOnly = false) {
  const TAccountItem& a = main.Account(n);
  TListingSource s;
  s.Path = MailListingFileName(main, n);
  s.Owner = ListingIdentity(a);
  s.DigestOnly = digestOnly;
  if (digestOnly) return s;
  if (a.ViewedIds)
    for (const std::string& key : *a.ViewedIds) s.Viewed.insert(FoldAscii(key));
  for (const TJournalRecord& r : LoadJournal(main.Paths, a.Name))
    if (!r.Uid.empty()) s.Journaled.insert(r.Uid);
  return s;
}

TRestoredListing ReadRestoredListing(const TListingSource& source) {
  TRestoredListing out;
  const TListingFileView file(source.Path);
  if (file.Bytes().empty()) return out;
  if (source.DigestOnly) {
    size_t bodySize = 0;
    out.DigestOnly = true;
    if (!SplitListingChecksum(file.Bytes(), bodySize, out.Digest)) return out;
    TListingReader in(file.Bytes().data(), bodySize);
    out.Ok = ReadListingHead(in, source.Owner);
    return out;
  }
  try {
    out = DecodeListing(file.Bytes(), source.Owner);
  } catch (const std::exception&) {
    return TRestoredListing{};  // out of memory on a huge file: no listing, nothing lost
  }
  if (!out.Ok) return out;
  // A message that a killed check archived is left out: the first check reads it again,
  // finds it in the check journal and deletes it with the copy it has.
  if (!source.Journaled.empty())
    for (int i = out.Mail.Count() - 1; i >= 0; --i)
      if (source.Journaled.count(out.Mail.Items(i).UID)) out.Mail.Delete(i);
  // Viewed as the check decides it (the key among the viewed keys, case aside); every
  // other message is new, as the first read of a run makes it.
  for (int i = 0; i < out.Mail.Count(); ++i) {
    TMailItem& m = out.Mail.Items(i);
    m.Viewed = !source.Viewed.empty() && source.Viewed.count(FoldAscii(m.MsgKey)) != 0;
    m.New = !m.Viewed;
  }
  return out;
}

void InstallListing(TAccountItem& a, TRestoredListing& restored) {
  if (restored.DigestOnly) {
    a.ListingDigest = restored.Digest;
    return;
  }
  if (!a.Mail) a.Mail = std::make_shared<TMailItems>();
  // The totals the last check showed with these messages (the size panel, the tray's
  // count without the ignored ones). The keys a check compares with stay as they are:
  // the first check of a run counts every message not viewed as new.
  a.TotalSize = 0;
  a.IgnoredCount = 0;
  for (int i = 0; i < restored.Mail.Count(); ++i) {
    const TMailItem& m = restored.Mail.Items(i);
    a.TotalSize += m.Size;
    if (m.Ignored) ++a.IgnoredCount;
  }
  // The list object stays the one the account (and its copies) share.
  *a.Mail = std::move(restored.Mail);
  a.ListingDigest = restored.Digest;
  a.ListingRestored = true;
}
}  // namespace

struct TListingLoad {
  std::future<TRestoredListing> Result;
};

bool DecodeMailListing(const std::string& bytes, TAccountItem& a) {
  TRestoredListing restored = DecodeListing(bytes, ListingIdentity(a));
  if (!restored.Ok) return false;
  if (!a.Mail) a.Mail = std::make_shared<TMailItems>();
  *a.Mail = std::move(restored.Mail);
  a.ListingDigest = restored.Digest;
  return true;
}

bool LoadMailListing(TPopMain& main, int n) {
  if (n < 1 || n > main.Accounts.Count()) return false;
  TRestoredListing restored = ReadRestoredListing(ListingSourceOf(main, n));
  if (!restored.Ok) return false;
  InstallListing(main.Account(n), restored);
  return true;
}

void LoadMailListings(TPopMain& main) {
  const int count = main.Accounts.Count();
  if (count < 1) return;
  std::vector<TListingSource> sources;
  sources.reserve(static_cast<size_t>(count));
  for (int n = 1; n <= count; ++n) sources.push_back(ListingSourceOf(main, n));
  std::vector<TRestoredListing> restored(static_cast<size_t>(count));
  std::atomic<int> next{0};
  auto work = [&sources, &restored, &next, count] {
    for (int i = next++; i < count; i = next++) {
      try {
        restored[static_cast<size_t>(i)] = ReadRestoredListing(sources[static_cast<size_t>(i)]);
      } catch (const std::exception&) {
        // Out of memory: this account starts without its listing, as without the file.
      }
    }
  };
  // A few helpers at most: each holds a whole file while it reads it.
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  const int helpers = std::min(count - 1, static_cast<int>(std::min(cores, 4u)) - 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::exception&) {
      break;  // no further thread to be had: the others and this one share the files
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  for (int n = 1; n <= count; ++n)
    if (restored[static_cast<size_t>(n - 1)].Ok)
      InstallListing(main.Account(n), restored[static_cast<size_t>(n - 1)]);
}

void LoadMailListingInBackground(TPopMain& main, int n, bool checksumOnly) {
  if (n < 1 || n > main.Accounts.Count()) return;
  auto load = std::make_shared<TListingLoad>();
  try {
    load->Result =
        std::async(std::launch::async, ReadRestoredListing, ListingSourceOf(main, n, checksumOnly));
  } catch (const std::exception&) {
    LoadMailListing(main, n);  // no thread to be had: read it now
    return;
  }
  main.Account(n).PendingListing = std::move(load);
}

bool SaveMailListing(TPopMain& main, int n, std::string* error) {
  if (n < 1 || n > main.Accounts.Count()) return true;
  TAccountItem& a = main.Account(n);
  try {
    // Most checks change nothing: the checksum alone tells, without building the file.
    TListingHashSink hash;
    EncodeListing(a, hash);
    if (hash.Hash == a.ListingDigest && a.ListingDigest != 0) return true;
    const std::string bytes = EncodeMailListing(a);
    const uint64_t digest = hash.Hash;
    // The listing names senders and subjects of private mail: owner only.
    if (!WriteFileAtomic(MailListingFileName(main, n), bytes, true, error)) return false;
    a.ListingDigest = digest;
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool TakeRestoredListing(TAccountItem& account) {
  if (const std::shared_ptr<TListingLoad> load = std::move(account.PendingListing)) {
    account.PendingListing.reset();
    try {
      TRestoredListing restored = load->Result.get();
      if (restored.Ok) InstallListing(account, restored);
    } catch (const std::exception&) {
      // No listing: the check reads every message, as without the file.
    }
  }
  const bool restored = account.ListingRestored;
  account.ListingRestored = false;
  return restored;
}
