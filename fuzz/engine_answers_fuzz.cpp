// Forum engines' answers come from the network: any bytes, under any status, must read as a
// topic, a gone topic or an outage, within bounded time and memory, for each engine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/forum_engine.h"
#include "checker/html_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EngineReply reply;
  reply.body.assign(reinterpret_cast<const char*>(data), size);
  for (const Engine engine : {Engine::kDiscourse, Engine::kFlarum, Engine::kNodeBB, Engine::kPhpBB}) {
    for (const long status : {200L, 403L, 404L}) {
      reply.status = status;
      const TopicState state = ReadTopicReply(engine, reply);
      if (state.kind == TopicKind::kFound && state.facts.replies < 0) std::abort();
      if (state.kind == TopicKind::kMissing && status == 200 && engine != Engine::kPhpBB) {
        std::abort();
      }
    }
  }
  HtmlText(reply.body);
  return 0;
}
