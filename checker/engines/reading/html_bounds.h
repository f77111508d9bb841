#pragma once
// Whether a page is small enough in nesting and element count for the HTML parser, decided by a
// quick pass over the bytes before the parser builds anything.
#include <string_view>

// Errs towards "too much": it counts an element open unless an end tag closes it as the
// parser's would, so the parser's nesting never exceeds a small multiple of the limit.
bool FitsParserBounds(std::string_view html);
