#pragma once
// How much of a message the account check reads, by the GetBody options.
#include <cstdint>

struct TSettings;

enum class TRetrieveKind { Header, Top, Raw };

struct TRetrieval {
  TRetrieveKind Kind = TRetrieveKind::Header;
  int32_t Lines = 0;  // body lines for Top
};

// Size in kilobytes as the list shows it: bytes / 1024 + 1; an unknown size gives 1.
int32_t SizeInKB(int32_t bytes);

// The choice by GetBody, GetBodySize (KB) and GetBodyLines for a message of sizeKB:
// only the header without GetBody; the whole message when it is within GetBodySize
// (or GetBodySize is 0 and no line count is set); else the header and GetBodyLines
// body lines; else the header alone.
TRetrieval ChooseRetrieval(const TSettings& settings, int32_t sizeKB);
