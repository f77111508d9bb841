#include "records/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Records what failed and why; always false, so that callers can return it.
bool Fail(std::string* error, const std::string& what, const char* why) {
  if (error) *error = what + ": " + why;
  return false;
}

bool FailWithErrno(std::string* error, const std::string& what) {
  return Fail(error, what, std::strerror(errno));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at; it need not exist yet.
bool FollowLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    if (!S_ISLNK(status.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) return false;
    if (length == sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(target, static_cast<size_t>(length));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

constexpr char kTemporaryMark[] = ".tmp-";

// mkstemp would create the file with mode 0600; a new data file gets the usual 0644 less the
// umask, as any file the program creates. The file is locked before it is used; a start that
// took it for a leftover in the moment between may have removed it, and then it is made anew.
int CreateUnique(const std::string& path, std::string& temporary) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path + kTemporaryMark + std::to_string(random());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fd;
    // Where the file system has no locks the save still goes on: a start then cannot take
    // the lock either, and so removes nothing.
    flock(fd, LOCK_EX);
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_nlink > 0) return fd;
    close(fd);
  }
  return -1;
}

// Whether `name` is one of our temporary names for the file `base`: base.tmp-<digits>.
bool IsTemporaryOf(const std::string& name, const std::string& base) {
  const std::string prefix = base + kTemporaryMark;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Removes `path` if it is a regular file that no save holds; the lock is held while it goes.
void RemoveIfUnlocked(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    unlink(path.c_str());
  }
  close(fd);
}

// A user may not give a file away: then the new file is theirs, which it was for them anyway.
bool KeepModeAndOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return false;
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Without this the rename itself may be lost at a power failure. Some file systems cannot
// flush a folder (EINVAL); there is nothing more to do then.
bool FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = fsync(fd) == 0 || errno == EINVAL;
  const int reason = errno;
  close(fd);
  errno = reason;
  return flushed;
}

// Fills and flushes the temporary file; the error names the step.
bool Fill(int fd, const std::string& temporary, const struct stat* old, std::string_view bytes,
          std::string* error) {
  if (!WriteAll(fd, bytes)) return FailWithErrno(error, "write " + temporary);
  if (old && !KeepModeAndOwner(fd, *old)) {
    return FailWithErrno(error, "keep the mode and owner on " + temporary);
  }
  if (fsync(fd) != 0) return FailWithErrno(error, "flush " + temporary);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  std::string target = path;
  if (!FollowLinks(target)) return FailWithErrno(error, "follow the link " + path);
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return Fail(error, target, "not a regular file");

  std::string temporary;
  const int fd = CreateUnique(target, temporary);
  if (fd < 0) return FailWithErrno(error, "create a file beside " + target);
  bool saved = Fill(fd, temporary, exists ? &old : nullptr, bytes, error);
  if (saved && std::rename(temporary.c_str(), target.c_str()) != 0) {
    saved = FailWithErrno(error, "rename " + temporary + " to " + target);
  }
  if (!saved) unlink(temporary.c_str());
  // Closed only now: the lock keeps the temporary file from a start that cleans up leftovers
  // until it has its final name. Its bytes are on the disk since the flush.
  close(fd);
  if (!saved) return false;
  if (!FlushFolder(FolderOf(target))) return FailWithErrno(error, "flush the folder of " + target);
  return true;
}

int OpenRegularFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  // Not blocking, in case a FIFO took the file's place since the check.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

FileKind KindOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    return errno == ENOENT ? FileKind::kMissing : FileKind::kOther;
  if (S_ISREG(status.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(status.st_mode)) return FileKind::kFolder;
  if (S_ISFIFO(status.st_mode)) return FileKind::kFifo;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

std::string InCurrentDirectory(const char* name) {
  char* cwd = getcwd(nullptr, 0);
  std::string path = cwd ? cwd : ".";
  free(cwd);
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

void RemoveLeftovers(const std::string& path) {
  std::string target = path;
  if (!FollowLinks(target)) return;
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(target.rfind('/') + 1);
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    if (IsTemporaryOf(entry->d_name, base)) RemoveIfUnlocked(folder + "/" + entry->d_name);
  }
  closedir(listing);
}

void KeepUnreadableFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    std::rename(path.c_str(), (path + ".bad").c_str());
  }
}
