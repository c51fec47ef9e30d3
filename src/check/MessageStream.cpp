#include "check/MessageStream.h"

#include "check/RetrievalChoice.h"
#include "mail/ConnectionError.h"
#include "mail/MessageBatch.h"
#include "mail/PluginProtocol.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"

namespace {
TFetchKind KindOf(TRetrieveKind kind) {
  switch (kind) {
    case TRetrieveKind::Header: return TFetchKind::Header;
    case TRetrieveKind::Top: return TFetchKind::Top;
    case TRetrieveKind::Raw: return TFetchKind::Raw;
  }
  return TFetchKind::Header;
}
}  // namespace

TMessageStream::TMessageStream(TPopMain& main, TCheckRun& run, int accountNum,
                               const std::vector<int>& msgNums)
    : FRun(run) {
  TAccountItem& a = main.Account(accountNum);
  if (msgNums.empty() || !a.ProtocolObj) return;
  TPluginProtocol& proto = *a.ProtocolObj;
  TMessageBatch* batch = proto.Batch();
  if (!batch) return;
  // Without unique ids on the server the listing is refused; the ids are then
  // asked per message as before, which finds that out for the account.
  batch->LoadListings(main.Settings.SafeDelete && a.UIDLSupported);
  std::vector<TFetchRequest> requests;
  requests.reserve(msgNums.size());
  for (int n : msgNums) {
    int32_t size = -1;
    try {
      size = proto.RetrieveMsgSize(n);
    } catch (const EConnectionError&) {
      // not listed: ProcessNewMessage asks again and fails there, in its turn
    }
    const TRetrieval how = ChooseRetrieval(main.Settings, SizeInKB(size));
    requests.push_back({n, KindOf(how.Kind), how.Lines});
  }
  batch->Fetch(requests);
  FBatch = batch;
  FRun.Stream = batch;
}

TMessageStream::~TMessageStream() { FRun.Stream = nullptr; }

void TMessageStream::Finish() {
  FRun.Stream = nullptr;
  if (FBatch) FBatch->Finish();
  FBatch = nullptr;
}
