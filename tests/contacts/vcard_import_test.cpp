// vCard files against the allow list: what each kind of file puts on the list and how
// the import counts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPaths.h"
#include "commands/ContactImport.h"
#include "model/AddressList.h"
#include "model/VCard.h"

namespace {

// One vCard text with the allow list it should leave and the counts its import should give.
struct TCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Added;  // entries after the one already on the list, in order
  TImportCounts Counts;            // Read, Imported, Added, Present, Skipped
  // True when ParseVCards must return a non-empty Error; the contacts parsed before the damage are
  // still expected to be added.
  bool Damaged = false;
};

// The cases are built on the first call and kept in a function-local static, so tests can index
// them. The stopped-import test reads index 6, the case with three contacts, so adding a case
// before it changes that test.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"2.1 quoted-printable with a charset and a soft line break",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrg\r\n"
       "EMAIL;INTERNET;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:j=FCrg.m=FCller@ex=\r\nample.org\r\n"
       "END:VCARD\r\n",
       {"j\xC3\xBCrg.m\xC3\xBCller@example.org"},
       {1, 1, 1, 0, 0}},
      {"2.1 quoted-printable ending in a stray soft break before the end of the card",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;QUOTED-PRINTABLE:a note=\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;QUOTED-PRINTABLE:kim@example.org=\r\nEND:VCARD\r\n",
       {"kim@example.org"},
       {2, 1, 1, 0, 0}},
      {"2.1 with bare parameters, LF line ends",
       "BEGIN:VCARD\nVERSION:2.1\nEMAIL;PREF;INTERNET:pat@example.org\nEND:VCARD\n",
       {"pat@example.org"},
       {1, 1, 1, 0, 0}},
      {"3.0 folded lines, an escaped comma elsewhere and a base64 address",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Berg\\, Anna\r\nEMAIL;TYPE=INTERNET,HOME:anna.berg@exa\r\n "
       "mple.org\r\n"
       "EMAIL;ENCODING=b:Ym9iQGV4YW1wbGUub3Jn\r\nEND:VCARD\r\n",
       {"anna.berg@example.org", "bob@example.org"},
       {1, 1, 2, 0, 0}},
      {"4.0 with quoted parameters, a mailto link and a UTF-8 byte order mark",
       "\xEF\xBB\xBF"
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Lena "
       "Park\r\nEMAIL;TYPE=\"work,internet\";PREF=1:lena@example.org\r\n"
       "EMAIL;VALUE=uri:mailto:lena.park@example.org\r\nEND:VCARD\r\n",
       {"lena@example.org", "lena.park@example.org"},
       {1, 1, 2, 0, 0}},
      {"grouped properties of a phone export",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.EMAIL;type=INTERNET;type=pref:tom@example.org\r\n"
       "item1.X-ABLabel:_$!<Other>!$_\r\nitem2.email:tom.ellis@example.org\r\nEND:VCARD\r\n",
       {"tom@example.org", "tom.ellis@example.org"},
       {1, 1, 2, 0, 0}},
      {"several contacts, several addresses each, one without any",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a1@example.org\r\nEMAIL:a2@example.org\r\nEMAIL:a3@example."
       "org\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No Address\r\nTEL:123\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:b@example.org\r\nEND:VCARD\r\n",
       {"a1@example.org", "a2@example.org", "a3@example.org", "b@example.org"},
       {3, 2, 4, 0, 0}},
      {"an address already on the list in other letter case, and twice in one contact",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:KNOWN@Example.ORG\r\nEMAIL:new@example.org\r\nEMAIL:NEW@example."
       "org\r\n"
       "END:VCARD\r\n",
       {"new@example.org"},
       {1, 1, 1, 1, 0}},
      {"a wildcard or a line break is never made an entry",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:*@example.org\r\nEMAIL:a\\nb@example.org\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:ok@example.org\r\nEMAIL:who?@example.org\r\nEND:VCARD\r\n",
       {"ok@example.org"},
       {2, 1, 1, 0, 3}},
      {"a nested 2.1 agent card is passed over",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL:boss@example.org\r\nAGENT:\r\nBEGIN:VCARD\r\nEMAIL:agent@example."
       "org\r\n"
       "END:VCARD\r\nEND:VCARD\r\n",
       {"boss@example.org"},
       {1, 1, 1, 0, 0}},
      {"an empty file is an empty book", "", {}, {0, 0, 0, 0, 0}},
      {"a damaged file keeps the contacts before the damage",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:first@example.org\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3."
       "0\r\nEMAIL:cut@exa",
       {"first@example.org"},
       {1, 1, 1, 0, 0},
       true},
      {"text that is not a vCard",
       "From: someone@example.org\r\nSubject: hello\r\n\r\nbody\r\n",
       {},
       {0, 0, 0, 0, 0},
       true},
      {"binary data", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), {}, {0, 0, 0, 0, 0}, true},
  };
  return cases;
}

TEST(VCardImport, EachKindOfFileGivesItsAllowListAndCounts) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // Parsing and adding are separate steps, so a damaged file still hands over the contacts it
    // parsed before the damage, and those are added as usual.
    const TVCardResult parsed = ParseVCards(c.Text);
    // Only whether an error exists is compared with Damaged; the error text is printed when this
    // fails.
    EXPECT_EQ(!parsed.Error.empty(), c.Damaged) << parsed.Error;
    TAddressList allow;
    allow.Add("known@example.org");
    TImportCounts counts;
    std::vector<int> progress;
    // The callback gets the number of contacts done so far; returning true lets the import go on.
    AddContacts(allow, parsed.Contacts, counts, [&](int done) {
      progress.push_back(done);
      return true;
    });
    // Entries() is compared as a sequence, so additions must follow the file's order after the
    // seeded entry. For example, the several-contacts case reads three cards, imports two because
    // the card without an address adds nothing, and adds four entries.
    std::vector<std::string> expected = {"known@example.org"};
    expected.insert(expected.end(), c.Added.begin(), c.Added.end());
    EXPECT_EQ(allow.Entries(), expected);
    EXPECT_EQ(counts.Read, c.Counts.Read);
    EXPECT_EQ(counts.Imported, c.Counts.Imported);
    EXPECT_EQ(counts.Added, c.Counts.Added);
    EXPECT_EQ(counts.Present, c.Counts.Present);
    EXPECT_EQ(counts.Skipped, c.Counts.Skipped);
    // There is one progress call per contact read, including contacts that add no address, such as
    // the wildcard case, where Read is 2 and Skipped is 3.
    EXPECT_EQ(static_cast<int>(progress.size()), c.Counts.Read);
  }
}

TEST(VCardImport, AStoppedImportKeepsWhatItAddedAndGoesNoFurther) {
  const TVCardResult parsed = ParseVCards(Cases()[6].Text);  // three contacts
  TAddressList allow;
  TImportCounts counts;
  // The callback gets 1 after the first contact and returns true. It gets 2 after the second
  // contact, the one without an address, and returns false. AddContacts then returns false, the
  // third contact is never read, and the first contact's three addresses stay on the list.
  EXPECT_FALSE(AddContacts(allow, parsed.Contacts, counts, [](int done) { return done < 2; }));
  EXPECT_EQ(allow.Count(), 3);  // the three addresses of the first contact
  EXPECT_EQ(counts.Read, 2);
  EXPECT_EQ(counts.Imported, 1);
}

// ReadContactSource must start every error with the file path and ": ", and it keeps the contacts
// parsed before a cut: cut.vcf keeps its first card, and its unended second card gives the error.
TEST(VCardImport, FileErrorsNameTheFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("notes.vcf"), "just some notes\n");
  testsupport::WriteFile(dir.File("cut.vcf"),
                         "BEGIN:VCARD\nEMAIL:kept@example.org\nEND:VCARD\nBEGIN:VCARD\n");
  struct {
    std::string File;
    const char* Why;
    // The number of contacts the source must still return along with its error.
    size_t Kept;
  } const cases[] = {
      {dir.File("missing.vcf"), "cannot be read", 0},
      {dir.Path(), "folder", 0},
      {dir.File("notes.vcf"), "not a vCard", 0},
      {dir.File("cut.vcf"), "END:VCARD is missing", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const TSourceContacts read = ReadContactSource({TContactSourceKind::VCardFile, c.File});
    // rfind from position 0 returns 0 only when Error starts with the path and the separator.
    EXPECT_EQ(read.Error.rfind(c.File + ": ", 0), 0u) << read.Error;
    // Why is a fragment of the message, not its whole text.
    EXPECT_NE(read.Error.find(c.Why), std::string::npos) << read.Error;
    EXPECT_EQ(read.Contacts.size(), c.Kept);
  }
}

// A long quoted-printable value (a note of many soft-broken lines, as a photo or a long
// text is written by 2.1 writers) is joined into one value, and the card after it reads.
TEST(VCardImport, LongSoftBrokenValueIsJoinedWhole) {
  std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
  // Each of the 50000 pieces ends in a soft break before CRLF, so the whole note must be joined
  // into one value of about half a megabyte.
  for (int i = 0; i < 50000; ++i) text += "line=0A=\r\n";
  // The email value is soft-broken too, so it must still be read after the long note.
  text += "end\r\nEMAIL;QUOTED-PRINTABLE:ann=\r\n@example.org\r\nEND:VCARD\r\n";
  const TVCardResult parsed = ParseVCards(text);
  // Error must stay empty: a long joined value is not treated as damage.
  EXPECT_EQ(parsed.Error, "");
  ASSERT_EQ(parsed.Contacts.size(), 1u);
  // Only the EMAIL value becomes an address; nothing from the note is taken as one.
  EXPECT_EQ(parsed.Contacts[0].Emails, std::vector<std::string>{"ann@example.org"});
}

}  // namespace
