// Forum engines' answers come from the network: any bytes, under any status, must read as a
// topic, a gone topic or an outage, within bounded time and memory, for each engine; so must
// any front page and any pasted address be read for what engine and topic they name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/engines/engine_list.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/engines/reading/structured_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EngineReply reply;
  reply.body.assign(reinterpret_cast<const char*>(data), size);
  for (const ForumEngine* engine : AllEngines()) {
    reply.status = 200;
    engine->frontPageSays(reply);
    if (engine->probeSays) engine->probeSays(reply);
    engine->topicIdIn(reply.body);
    for (const long status : {200L, 403L, 404L}) {
      reply.status = status;
      const TopicState state = ReadTopicReply(*engine, reply);
      if (state.kind == TopicKind::kFound && state.facts.replies < 0) std::abort();
      const auto& gone = engine->goneStatuses;
      if (state.kind == TopicKind::kMissing &&
          std::find(gone.begin(), gone.end(), status) == gone.end()) {
        std::abort();
      }
    }
  }
  HtmlText(reply.body);
  ReadPostingData(reply.body);
  return 0;
}
