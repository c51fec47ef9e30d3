#pragma once
// The server's unique ids of an account's messages, through its open connection.
#include <string>

#include "mail/UidListing.h"

class TPopMain;

// Reads the server's unique-id listing into listing. False when the server gives none
// (the account then stops asking) or on any error.
bool FetchUIDList(TPopMain& main, int accountNum, TUidListing& listing);

// The server's unique id of message msgNum now; empty when it cannot be had.
std::string ServerUid(TPopMain& main, int accountNum, int msgNum);

// The server's unique id of message msgNum now, or "Error" and a random number that
// matches no stored id when it cannot be had.
std::string GetMessageUID(TPopMain& main, int accountNum, int msgNum);
