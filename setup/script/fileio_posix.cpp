/*
 * Implements the whole-file calls on POSIX descriptors, which File closes on every return path.
 * Reading takes its size from fstat and loops until that many bytes or the end of the file arrive.
 * Replacing creates a temporary file beside the target, writes, syncs and closes it, and only then
 * renames it, because a rename within one folder swaps the content in one step.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "setup/script/fileio.h"

namespace tol {
namespace {

// Owns a file descriptor and closes it once.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool Open() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Resets fd_ even when close fails, so that the destructor never closes the same number twice.
  // Closing an empty File counts as success.
  bool Close() {
    bool closed = !Open() || close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes; the loop goes on with the rest, and repeats a call
    // that a signal interrupted.
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool ReadWholeFile(std::string_view path, std::string& bytes) {
  bytes.clear();
  File file(open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!file.Open() || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  while (have < bytes.size()) {
    ssize_t n = read(file.Get(), bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;  // the file became shorter while being read
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  return true;
}

bool PathExists(std::string_view path) {
  struct stat st;
  return stat(std::string(path).c_str(), &st) == 0;
}

bool ReplaceFileContent(std::string_view path, std::string_view bytes) {
  const std::string target(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) return false;

  // A new file beside the target, under a name that nothing else uses: O_EXCL fails
  // rather than open a file that exists.
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned long long stamp = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".~" + std::to_string(stamp + attempt) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another attempt; here no file has been created yet, so
    // nothing needs removing.
    if (fd < 0 && errno != EEXIST) return false;
  }
  File out(fd);
  if (!out.Open()) return false;
  // The sync comes before the rename, so that the new name does not reach the disk ahead of its
  // content.
  bool written = WriteAll(out.Get(), bytes) && fsync(out.Get()) == 0;
  // Close() stands first so that it runs even after a failed write.
  written = out.Close() && written;
  if (written && std::rename(temp.c_str(), target.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

}  // namespace tol
