#pragma once
// The checker's answer to a pasted topic address: the topic's number on that checker, or why
// there is none, and the line the user is told of it.
#include <cstdint>
#include <string>

#include "listener/http_answer.h"

struct TopicResolution {
  enum class Kind {
    kTopic,
    kRefused,      // a checker that resolves addresses turned this one down
    kNumbersOnly,  // a checker that does not resolve addresses at all
    kUnreachable,  // no answer from the checker itself
  };
  Kind kind = Kind::kNumbersOnly;
  int32_t postId = 0;   // kTopic: never 0 or negative
  std::string refusal;  // kRefused: the checker's code
  // kRefused: the checker's reason, one line cut short; kUnreachable: the request's failure in a
  // few Russian words.
  std::string detail;
};

TopicResolution ReadResolveAnswer(const HttpAnswer& answer);
// The one line, UTF-8, that tells anything but a topic.
std::string ResolutionProblem(const TopicResolution& resolution);
