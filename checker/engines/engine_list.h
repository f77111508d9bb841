#pragma once
// Every engine the bridge reaches, as engines.def lists them: the names --engine takes, the order
// "auto" tries them in, and the engines' table come from here.
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/forum_engine.h"

const std::vector<const ForumEngine*>& AllEngines();
// None for a name no engine has.
const ForumEngine* EngineByName(std::string_view name);
// "discourse, flarum, ...", for messages.
std::string EngineNames();
// The engines' table in Markdown, one row an engine.
std::string EngineTable();
