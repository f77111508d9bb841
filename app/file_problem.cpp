/*
 * Finds out whether something other than a regular file holds a data file's name, and words that
 * for the user.
 */
#include "app/file_problem.h"

#include "records/atomic_file.h"

namespace {

QString KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kFolder:
      return QStringLiteral("папка");
    case FileKind::kFifo:
      return QStringLiteral("именованный канал");
    case FileKind::kDevice:
      return QStringLiteral("устройство");
    default:
      return QStringLiteral("неизвестного вида");
  }
}

}  // namespace

std::optional<QString> NotARegularFile(const char* name) {
  const FileKind kind = KindOf(InCurrentDirectory(name));
  // A missing file is no problem; a folder of that name yields the text with "папка" in the
  // brackets.
  if (kind == FileKind::kRegular || kind == FileKind::kMissing) return std::nullopt;
  return QStringLiteral("%1 — это не обычный файл (%2); он оставлен как есть")
      .arg(QLatin1String(name), KindName(kind));
}
