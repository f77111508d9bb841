#include "listener/curl_library.h"

#include <QLibrary>
#include <string>

#include "listener/http_error.h"

namespace {

// Every function the client calls, or why the library cannot be used.
struct Loaded {
  CurlLibrary functions{};
  std::string error;
};

template <typename Function>
void Resolve(QLibrary& library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(library.resolve(name));
  if (!function && error.empty()) error = std::string("libcurl has no ") + name;
}

Loaded Load() {
  Loaded loaded;
  // The same library the build linked against ("libcurl.so.4" here). It is never unloaded: from
  // the first request on it lives as long as the program, like a library linked to it.
  QLibrary library(QStringLiteral("curl"), 4);
  if (!library.load()) {
    loaded.error = "libcurl could not be loaded: " + library.errorString().toStdString();
    return loaded;
  }
  CurlLibrary& f = loaded.functions;
  std::string& error = loaded.error;
#define TEMOSCOPE_RESOLVE(field) Resolve(library, "curl_" #field, f.field, error)
  TEMOSCOPE_RESOLVE(global_init);
  TEMOSCOPE_RESOLVE(easy_init);
  TEMOSCOPE_RESOLVE(easy_setopt);
  TEMOSCOPE_RESOLVE(easy_getinfo);
  TEMOSCOPE_RESOLVE(easy_cleanup);
  TEMOSCOPE_RESOLVE(easy_strerror);
  TEMOSCOPE_RESOLVE(slist_append);
  TEMOSCOPE_RESOLVE(slist_free_all);
  TEMOSCOPE_RESOLVE(multi_init);
  TEMOSCOPE_RESOLVE(multi_add_handle);
  TEMOSCOPE_RESOLVE(multi_remove_handle);
  TEMOSCOPE_RESOLVE(multi_perform);
  TEMOSCOPE_RESOLVE(multi_poll);
  TEMOSCOPE_RESOLVE(multi_wakeup);
  TEMOSCOPE_RESOLVE(multi_info_read);
  TEMOSCOPE_RESOLVE(multi_cleanup);
  TEMOSCOPE_RESOLVE(multi_strerror);
#undef TEMOSCOPE_RESOLVE
  if (error.empty() && f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    error = "libcurl could not be initialised";
  }
  return loaded;
}

}  // namespace

const CurlLibrary& Curl() {
  // A function-local static is made exactly once even when two threads ask at the same time,
  // which curl_global_init, not thread-safe itself, needs.
  static const Loaded loaded = Load();
  if (!loaded.error.empty()) throw HttpError(loaded.error);
  return loaded.functions;
}
