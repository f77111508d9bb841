// Forum engines' answers come from the network: any bytes, under any status, must read as a
// topic, a gone topic or an outage, within bounded time and memory, for each engine; so must
// any front page and any pasted address be read for what engine and topic they name, and any
// listing of active topics for the topics it lists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "checker/engines/engine_list.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/engines/reading/listing_reading.h"
#include "checker/engines/reading/rss_reading.h"
#include "checker/engines/reading/structured_data.h"

namespace {

// A status besides 200 that may carry the engine's own word that a topic is gone. Only the gone
// rule tells such statuses apart, and Vanilla's reader, which matches its error's own status
// against the answer's (the fuzzer writes that one too): one covers what each would. 404, which
// must then never read as gone, for an engine whose word comes with 200 alone.
long GoneStatus(const ForumEngine& engine) {
  for (const long status : engine.goneStatuses) {
    if (status != 200 && status != 0) return status;
  }
  return 404;
}

bool MayBeGone(const ForumEngine& engine, long status) {
  const auto& gone = engine.goneStatuses;
  return std::find(gone.begin(), gone.end(), status) != gone.end();
}

// A topic page's address for each engine, so that a posting may name it or another.
const ForumSite kSite{"http://127.0.0.1", "http://127.0.0.1/t/{id}"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EngineReply reply;
  reply.body.assign(reinterpret_cast<const char*>(data), size);
  // The readers several engines share (the schema.org one), each read once.
  std::set<TopicState (*)(const EngineReply&, const AskedTopic&)> read;
  for (const ForumEngine* engine : AllEngines()) {
    reply.status = 200;
    engine->frontPageSays(reply);
    if (engine->probeSays) engine->probeSays(reply);
    engine->topicIdIn(reply.body);
    // 503 is an outage, never a gone topic, whatever the body says.
    for (const long status : {200L, GoneStatus(*engine), 503L}) {
      // Under 200 without a gone word an engine's answer is its reader's alone, which reads the
      // same answer the same for every engine that shares it but for the topic's address.
      if (status == 200 && !MayBeGone(*engine, status) && !read.insert(engine->readTopic).second) {
        continue;
      }
      reply.status = status;
      const TopicState state = ReadTopicReply(*engine, kSite, 1, reply);
      if (state.kind == TopicKind::kFound && state.facts.replies < 0) std::abort();
      if (state.kind == TopicKind::kMissing && !MayBeGone(*engine, status)) std::abort();
    }
    // A listing is read within its bound, whatever it holds.
    reply.status = 200;
    if (engine->readListing) {
      const auto listed = engine->readListing(reply);
      if (listed && listed->size() > kMostListed) std::abort();
    }
  }
  IsoSeconds(reply.body);
  RfcDateSeconds(reply.body);
  HtmlText(reply.body);
  ReadPostingData(reply.body);
  return 0;
}
