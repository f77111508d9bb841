/*
 * Expands engines.def into one list of engine pointers, which the name lookup, the name list and
 * the Markdown table all walk in that order.
 */
#include "checker/engines/engine_list.h"

// Declares each listed engine, defined in its own source file; an entry without a definition fails
// at link time.
#define ENGINE(name) extern const ForumEngine name;
#include "checker/engines/engines.def"
#undef ENGINE

const std::vector<const ForumEngine*>& AllEngines() {
  // Built once, on the first call; it holds addresses only, so no engine is copied.
  static const std::vector<const ForumEngine*> engines = {
#define ENGINE(name) &name,
#include "checker/engines/engines.def"
#undef ENGINE
  };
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
      "| engine | `--engine` | asks | listing of active topics | a topic's id | a click opens "
      "| cannot be known |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const ForumEngine* e : AllEngines()) {
    // Cells must follow the header's seven columns in order; an empty `listing` or `unknown`
    // becomes "-".
    table += "| " + std::string(e->product) + " | `" + std::string(e->name) + "` | " +
             std::string(e->asks) + " | " + std::string(e->listing.empty() ? "-" : e->listing) +
             " | " + std::string(e->ids) + " | " + std::string(e->click) + " | " +
             std::string(e->unknown.empty() ? "-" : e->unknown) + " |\n";
  }
  return table;
}
