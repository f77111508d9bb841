// The program icon is a drawing in an SVG file: the same file is compiled in here and installed
// for the desktop's menus, so both always show the same picture.
#include <QtGlobal>

#include "resources/pictures.h"

// Resources in a static library are registered only when something asks for them; the macro
// must be used outside any namespace.
static void RegisterResources() {
  Q_INIT_RESOURCE(resources);
}

QIcon ProgramIcon() {
  [[maybe_unused]] static const bool registered = (RegisterResources(), true);
  return QIcon(QStringLiteral(":/temoscope/temoscope.svg"));
}
