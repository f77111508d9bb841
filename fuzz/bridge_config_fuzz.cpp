// bridge.conf as any editor, script or damaged disk may leave it: reading it must be safe for
// any bytes, what it tells must be text a terminal shows as it is, and the lines the bridge
// itself writes into it must read back as it meant them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checker/bridge/bridge_config.h"
#include "checker/engines/engine_list.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool SameForum(const ForumLine& one, const ForumLine& other) {
  return one.site.forum == other.site.forum && one.site.topicUrl == other.site.topicUrl &&
         one.engine == other.engine && one.path == other.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const BridgeConfig config = ReadBridgeConfig(text);
  Check(config.forums.size() <= kMostBridgeForums);
  for (const std::string& problem : config.problems) {
    Check(problem.rfind("line", 0) == 0 && problem.size() < 1024);
    for (const char byte : problem) Check(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f);
  }
  const ForumEngine& discourse = *EngineByName("discourse");
  // Each a whole reading of the text: a few are enough to reach every kind of line.
  for (size_t i = 0; i < config.forums.size() && i < 3; ++i) {
    const ForumLine& forum = config.forums[i];
    // As --write-setup adds it.
    const BridgeConfig added = ReadBridgeConfig(WithForum("", forum.site, forum.engine));
    Check(added.forums.size() == 1 && added.problems.empty() && SameForum(added.forums[0], forum));
    // As the bridge names the engine it found: the same forums, that one with its engine.
    if (forum.engine) continue;
    const BridgeConfig named = ReadBridgeConfig(WithEngine(text, forum.path, discourse));
    Check(named.forums.size() == config.forums.size() && named.forums[i].line == forum.line &&
          named.forums[i].engine == &discourse);
  }
  return 0;
}
