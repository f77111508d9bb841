#pragma once
// What the user is told of a data file that is not a regular file: the program neither reads nor
// writes over it, so they must learn which file stands in the way and what it is.
#include <QString>
#include <optional>

// "setup.dat — это не обычный файл (папка); он оставлен как есть", or nothing when a regular file
// or no file at all is in the current directory under `name`.
std::optional<QString> NotARegularFile(const char* name);
