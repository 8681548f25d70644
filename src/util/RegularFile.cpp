#include "util/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/SystemError.h"

namespace brenik {

namespace {

std::string reasonFor(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "no existe";
    case EACCES:
    case EPERM:
      return "no hay permiso para leerlo";
    default:
      return systemError(error);
  }
}

// Empty when the file is a regular one.
std::string kindProblem(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "es una carpeta";
  if (S_ISFIFO(st.st_mode)) return "no es un archivo normal, sino una tubería (FIFO)";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return "no es un archivo normal, sino un dispositivo";
  return "no es un archivo normal";
}

}  // namespace

int openRegularFile(const std::string& path, std::string& why, struct stat* info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = reasonFor(errno);
    return -1;
  }
  if (why = kindProblem(st); !why.empty()) return -1;
  // Non-blocking, in case the name was swapped for a FIFO since it was looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = reasonFor(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !(why = kindProblem(st)).empty()) {
    if (why.empty()) why = reasonFor(errno);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (info) *info = st;
  return fd;
}

}  // namespace brenik
