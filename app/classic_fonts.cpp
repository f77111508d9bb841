#include "app/classic_fonts.h"

#include <QFont>

void MapClassicFonts() {
  // Liberation Sans has the widths of Arial, which at the windows' pixel height is as narrow as
  // the faces they were measured with; the fallback fontconfig picks (DejaVu Sans) is wider and
  // cuts captions.
  for (const QString& face : {QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")}) {
    QFont::insertSubstitution(face, QStringLiteral("Liberation Sans"));
  }
}
