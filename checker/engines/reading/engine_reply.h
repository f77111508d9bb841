#pragma once
// An engine's answer as the bridge's own request received it.
#include <optional>
#include <string>

struct EngineReply {
  long status = 0;
  std::string body;
  std::optional<int> retryAfterSeconds;  // from a Retry-After header
  std::string contentType;
  bool challenge = false;  // a bot shield's page in place of the engine's answer
  std::string poweredBy;   // X-Powered-By: NodeBB names itself on every answer
  std::string location;    // where a redirect leads, as an absolute address
};
