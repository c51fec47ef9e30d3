#pragma once
// Opening a connection for an account through its protocol object.
class TPopMain;

// Connects account AccountNum (from 1) with its server, port, protocol, login and
// password and the TimeOut option (seconds, passed on in milliseconds), through
// its ProtocolObj. A text left by the object's LastErrorMsg becomes an
// EConnectionError "Plug-in Error: " + text. Errors of the protocol object pass
// through unchanged. The account's Connecting flag is set during the call and
// cleared in every case.
void ConnectAccount(TPopMain& Main, int AccountNum);

class TPluginIMAP;
struct TAccountItem;
// Gives the built-in IMAP object the account's TLS choice (the "TLS" key, as for
// POP3), its folder and what removing a message does (the "JunkAction" key).
void ConfigureImap(TPluginIMAP& Imap, const TAccountItem& Account);
