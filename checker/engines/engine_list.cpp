#include "checker/engines/engine_list.h"

// Each defined in its own file.
extern const ForumEngine kDiscourse, kFlarum, kNodeBB, kPhpBB;
extern const ForumEngine kVanilla, kMisago, kLemmy, kDiscuz, kHackerNews;
extern const ForumEngine kXenforo, kInvision, kMybb, kSmf, kSchema;

// "auto" asks them in this order; schema, which reads any forum's data, comes last.
const std::vector<const ForumEngine*>& AllEngines() {
  static const std::vector<const ForumEngine*> engines = {
      &kDiscourse, &kFlarum,  &kNodeBB, &kPhpBB, &kXenforo, &kInvision,   &kMybb,
      &kSmf,       &kVanilla, &kMisago, &kLemmy, &kDiscuz,  &kHackerNews, &kSchema};
  return engines;
}

const ForumEngine* EngineByName(std::string_view name) {
  for (const ForumEngine* engine : AllEngines()) {
    if (engine->name == name) return engine;
  }
  return nullptr;
}

std::string EngineNames() {
  std::string names;
  for (const ForumEngine* engine : AllEngines()) {
    names += (names.empty() ? "" : ", ") + std::string(engine->name);
  }
  return names;
}

std::string EngineTable() {
  std::string table =
      "| engine | `--engine` | asks | a topic's id | a click opens | cannot be known |\n"
      "|---|---|---|---|---|---|\n";
  for (const ForumEngine* e : AllEngines()) {
    table += "| " + std::string(e->product) + " | `" + std::string(e->name) + "` | " +
             std::string(e->asks) + " | " + std::string(e->ids) + " | " + std::string(e->click) +
             " | " + std::string(e->unknown.empty() ? "-" : e->unknown) + " |\n";
  }
  return table;
}
