/*
 * Builds, once each, the tables that tie every stored key to a field. A key holds its name, its
 * kind and a member pointer in the Bool, Int or Text slot that matches its field's type; a choice
 * key holds accessor functions as well. Each section also carries the object whose fields a
 * missing key reads as. FindSettingsKey goes the other way: it finds a TSettings field's key, and
 * the key's section, by comparing member pointers across the three TSettings tables.
 */
#include "model/StoredKeys.h"

namespace {
// Builders that keep each table one line per key.
template <class R>
TStoredKey<R> Key(const char* name, TKeyKind kind) {
  // The key is value-initialized, so any slot a builder does not set stays null and can never
  // equal a real field in FindIn.
  TStoredKey<R> k{};
  k.Name = name;
  k.Kind = kind;
  return k;
}

template <class R>
TStoredKey<R> Flag(const char* name, bool R::*field) {
  // A flag fills only the Bool slot, so FindSettingsKey finds it only through its bool overload.
  TStoredKey<R> k = Key<R>(name, TKeyKind::Bool);
  k.Bool = field;
  return k;
}

template <class R>
TStoredKey<R> Number(const char* name, int32_t R::*field, TKeyKind kind = TKeyKind::Int) {
  TStoredKey<R> k = Key<R>(name, kind);
  k.Int = field;
  return k;
}

template <class R>
TStoredKey<R> Words(const char* name, std::string R::*field, TKeyKind kind = TKeyKind::Text) {
  TStoredKey<R> k = Key<R>(name, kind);
  k.Text = field;
  return k;
}

using S = TSettings;

// "keyring" or "settings file"; the field is also named as Int so the options page finds
// the key by its field.
TStoredKey<S> PasswordStorageKey() {
  // Choice index 0 "keyring" is kPasswordsInKeyring and index 1 is kPasswordsInSettingsFile, so
  // the value is stored as a word while the field keeps the number. The Int slot is also set, so
  // FindSettingsKey(&TSettings::PasswordStorage) finds this key.
  TStoredKey<S> k = Key<S>("PasswordStorage", TKeyKind::Choice);
  k.Int = &S::PasswordStorage;
  k.Choices = {"keyring", "settings file"};
  k.GetChoice = [](const S& s) { return static_cast<int>(s.PasswordStorage); };
  k.SetChoice = [](S& s, int v) { s.PasswordStorage = v; };
  return k;
}

TStoredSection<TSettings> BuildOptionKeys() {
  // The keys are listed in the order the Options section is written. Autostart has no key, so it
  // is neither stored nor found here. TSettings{} makes a missing key read as the struct's
  // in-class default.
  return {"Options",
          {
              Number("Interval", &S::Interval),
              Flag("TimerAccount", &S::TimerAccount),
              Words("Program", &S::Program),
              Words("Sound", &S::Sound),
              Flag("ShowSplash", &S::ShowSplash),
              Flag("AutoUpdate", &S::AutoUpdate),
              Flag("CheckStartup", &S::CheckStartup),
              Flag("Minimized", &S::Minimized),
              Flag("AnimatedTray", &S::AnimatedTray),
              Flag("ResetTray", &S::ResetTray),
              Flag("RotateIcon", &S::RotateIcon),
              Flag("ShowForm", &S::ShowForm),
              Flag("Balloon", &S::Balloon),
              Number("FirstWait", &S::FirstWait),
              Number("TimeOut", &S::TimeOut),
              Flag("QuickCheck", &S::QuickCheck),
              Flag("CheckWhileMinimized", &S::CheckWhileMinimized),
              Flag("IgnoreRetrieveErrors", &S::IgnoreRetrieveErrors),
              Flag("CheckOnline", &S::CheckOnline),
              Number("TopLines", &S::TopLines),
              Flag("GetBody", &S::GetBody),
              Number("GetBodyLines", &S::GetBodyLines),
              Number("GetBodySize", &S::GetBodySize),
              Number("CheckingIcon", &S::CheckingIcon),
              Flag("ShowViewed", &S::ShowViewed),
              Flag("CloseMinimize", &S::CloseMinimize),
              Flag("MinimizeTray", &S::MinimizeTray),
              Flag("NoError", &S::NoError),
              Flag("MultilineAccounts", &S::MultilineAccounts),
              Flag("DeleteConfirm", &S::DeleteConfirm),
              Flag("OnTop", &S::OnTop),
              Flag("AdvInfo", &S::AdvInfo),
              Number("AdvInfoDelay", &S::AdvInfoDelay),
              Flag("HideViewed", &S::HideViewed),
              Flag("DoubleClickDelay", &S::DoubleClickDelay),
              Flag("UseMAPI", &S::UseMAPI),
              Flag("LogRules", &S::LogRules),
              Flag("SafeDelete", &S::SafeDelete),
              Flag("RememberViewed", &S::RememberViewed),
              Flag("BlackListSpam", &S::BlackListSpam),
              Flag("DontCheckTimes", &S::DontCheckTimes),
              Number("DontCheckStart", &S::DontCheckStart, TKeyKind::Time),
              Number("DontCheckEnd", &S::DontCheckEnd, TKeyKind::Time),
              Flag("PasswordProtect", &S::PasswordProtect),
              Words("Password", &S::Password, TKeyKind::Secret),
              Words("SharedListHost", &S::SharedListHost),
              PasswordStorageKey(),
              Words("OAuthGoogleClientId", &S::OAuthGoogleClientId),
              Words("OAuthMicrosoftClientId", &S::OAuthMicrosoftClientId),
              Words("OAuthCustomClientId", &S::OAuthCustomClientId),
              Words("OAuthCustomAuthorizeUrl", &S::OAuthCustomAuthorizeUrl),
              Words("OAuthCustomTokenUrl", &S::OAuthCustomTokenUrl),
              Words("OAuthCustomScope", &S::OAuthCustomScope),
          },
          TSettings{}};
}

TStoredSection<TSettings> BuildMouseButtonKeys() {
  // The mouse keys are named Left, Right and so on, matching the TSettings fields, and are told
  // apart from the window's keys only by their section.
  return {"MouseButtons",
          {
              Number("Left", &S::Left),
              Number("Right", &S::Right),
              Number("Middle", &S::Middle),
              Number("Double", &S::Double),
              Number("ShiftLeft", &S::ShiftLeft),
              Number("ShiftRight", &S::ShiftRight),
              Number("ShiftMiddle", &S::ShiftMiddle),
          },
          TSettings{}};
}

TStoredSection<TSettings> BuildHotKeyKeys() {
  return {"HotKeys",
          {
              Number("HotKeyAction1", &S::HotKeyAction1),
              Number("HotKeyAction2", &S::HotKeyAction2),
              Number("HotKeyAction3", &S::HotKeyAction3),
              Number("HotKeyAction4", &S::HotKeyAction4),
              Number("HotKey1", &S::HotKey1),
              Number("HotKey2", &S::HotKey2),
              Number("HotKey3", &S::HotKey3),
              Number("HotKey4", &S::HotKey4),
          },
          TSettings{}};
}

TStoredSection<TAccountItem> BuildAccountKeys() {
  using A = TAccountItem;
  // These eight account keys are marked OmitEmpty; every other account key leaves the flag false.
  TStoredKey<A> offeredBy = Words("TLSOfferedBy", &A::TLSOfferedBy);
  offeredBy.OmitEmpty = true;
  TStoredKey<A> pipeliningBy = Words("PipeliningBy", &A::PipeliningBy);
  pipeliningBy.OmitEmpty = true;
  TStoredKey<A> authServId = Words("AuthServId", &A::AuthServId);
  authServId.OmitEmpty = true;
  TStoredKey<A> trusted = Words("TrustedCertificate", &A::TrustedCertificate);
  trusted.OmitEmpty = true;
  TStoredKey<A> keyringId = Words("KeyringId", &A::KeyringId);
  keyringId.OmitEmpty = true;
  TStoredKey<A> signIn = Words("SignIn", &A::SignIn);
  signIn.OmitEmpty = true;
  TStoredKey<A> oauthProvider = Words("OAuthProvider", &A::OAuthProvider);
  oauthProvider.OmitEmpty = true;
  TStoredKey<A> goaAccount = Words("GoaAccount", &A::GoaAccount);
  goaAccount.OmitEmpty = true;
  // The defaults start value-initialized and are set field by field below.
  TStoredSection<TAccountItem> s{"Account",
                                 {
                                     Words("Name", &A::Name),
                                     Words("Server", &A::Server),
                                     Words("SMTPServer", &A::SMTPServer),
                                     Number("Port", &A::Port),
                                     Number("SMTPPort", &A::SMTPPort),
                                     Words("Protocol", &A::Protocol),
                                     Words("Login", &A::Login),
                                     Words("Password", &A::Password, TKeyKind::Secret),
                                     Words("MailProgram", &A::MailProgram),
                                     Words("Sound", &A::Sound),
                                     Words("Color", &A::Color),
                                     Flag("Enabled", &A::Enabled),
                                     Number("Interval", &A::Interval),
                                     Words("TLS", &A::TLS),
                                     offeredBy,
                                     pipeliningBy,
                                     Words("SMTPSecurity", &A::SMTPSecurity),
                                     Flag("SMTPAuth", &A::SMTPAuth),
                                     authServId,
                                     Number("ChallengeLimit", &A::ChallengeLimit),
                                     trusted,
                                     Words("Folder", &A::Folder),
                                     Words("JunkAction", &A::JunkAction),
                                     Flag("Push", &A::Push),
                                     keyringId,
                                     signIn,
                                     oauthProvider,
                                     goaAccount,
                                 },
                                 {}};
  // What a missing key reads as: a new account on the standard ports, checked every two
  // minutes, over TLS when the server offers it.
  A& d = s.Defaults;
  d.Name = "NoName";
  d.Port = 110;
  d.SMTPPort = 25;
  d.Protocol = "POP3";
  d.Enabled = true;
  d.Interval = 2;
  d.TLS = "auto";
  d.SMTPSecurity = "none";
  d.ChallengeLimit = 50;
  d.Folder = "INBOX";
  d.JunkAction = "delete";
  d.Push = true;
  return s;
}

TStoredSection<TRuleItem> BuildRuleKeys() {
  using R = TRuleItem;
  // The choice index is the RuleArea value, so Choices must stay in the enum's order: "From
  // (name)" at index 5 is RuleArea::FromName.
  TStoredKey<R> area = Key<R>("Area", TKeyKind::Choice);
  area.Choices = {"Header", "From", "Subject", "To", "CC", "From (name)", "From (address)", "Body"};
  area.GetChoice = [](const R& r) { return static_cast<int>(r.Area); };
  area.SetChoice = [](R& r, int v) { r.Area = static_cast<RuleArea>(v); };
  // The key is stored as "Func"; index 4, "NOT Contains", is RuleCompare::NotContains.
  TStoredKey<R> compare = Key<R>("Func", TKeyKind::Choice);
  compare.Choices = {"Contains", "Equals", "Wildcard", "Empty", "NOT Contains"};
  compare.GetChoice = [](const R& r) { return static_cast<int>(r.Compare); };
  compare.SetChoice = [](R& r, int v) { r.Compare = static_cast<RuleCompare>(v); };
  TStoredSection<TRuleItem> s{"Rule",
                              {
                                  Words("Name", &R::Name),
                                  Flag("Enabled", &R::Enabled),
                                  Flag("New", &R::NewOnly),
                                  Number("Account", &R::Account),
                                  area,
                                  compare,
                                  Words("Text", &R::Text),
                                  Words("Wav", &R::Wav),
                                  Flag("Delete", &R::Delete),
                                  Flag("Ignore", &R::Ignore),
                                  Words("EXE", &R::EXE),
                                  Flag("Important", &R::Important),
                                  Flag("Spam", &R::Spam),
                                  Flag("Protect", &R::Protect),
                                  Flag("Log", &R::Log),
                              },
                              {}};
  s.Defaults.Name = "NoName";
  s.Defaults.Log = true;  // a rule's actions are logged unless it says otherwise
  return s;
}

// slot picks which member pointer of each key is compared (Bool, Int or Text), so a field only
// matches keys of its own type. For example, &TSettings::Left gives the "Left" key with section
// "MouseButtons", while &TSettings::WindowLeft is in none of these tables and gives nullptr.
template <class Field>
const TStoredKey<TSettings>* FindIn(Field TSettings::*field, Field TSettings::*TStoredKey<TSettings>::*slot,
                                    std::string* section) {
  // The sections are searched Options, then MouseButtons, then HotKeys, and the first key holding
  // the field is returned.
  for (const TStoredSection<TSettings>* s : {&OptionKeys(), &MouseButtonKeys(), &HotKeyKeys()})
    for (const TStoredKey<TSettings>& k : s->Keys)
      if (k.*slot == field) {
        // section is written only when a key is found and is left as it was otherwise.
        if (section) *section = s->Name;
        return &k;
      }
  return nullptr;
}
}  // namespace

const TStoredSection<TSettings>& OptionKeys() {
  // The table is built on the first call (function-local static initialization is thread-safe), so
  // the key pointers handed out by FindSettingsKey stay valid until the program ends.
  static const TStoredSection<TSettings> table = BuildOptionKeys();
  return table;
}

const TStoredSection<TSettings>& MouseButtonKeys() {
  static const TStoredSection<TSettings> table = BuildMouseButtonKeys();
  return table;
}

const TStoredSection<TSettings>& HotKeyKeys() {
  static const TStoredSection<TSettings> table = BuildHotKeyKeys();
  return table;
}

const TStoredSection<TAccountItem>& AccountKeys() {
  static const TStoredSection<TAccountItem> table = BuildAccountKeys();
  return table;
}

const TStoredSection<TRuleItem>& RuleKeys() {
  static const TStoredSection<TRuleItem> table = BuildRuleKeys();
  return table;
}

const TStoredKey<TSettings>* FindSettingsKey(bool TSettings::*field, std::string* section) {
  // Each overload pairs its field type with the slot of that type.
  return FindIn(field, &TStoredKey<TSettings>::Bool, section);
}

const TStoredKey<TSettings>* FindSettingsKey(int32_t TSettings::*field, std::string* section) {
  return FindIn(field, &TStoredKey<TSettings>::Int, section);
}

const TStoredKey<TSettings>* FindSettingsKey(std::string TSettings::*field, std::string* section) {
  return FindIn(field, &TStoredKey<TSettings>::Text, section);
}
