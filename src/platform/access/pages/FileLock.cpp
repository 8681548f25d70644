#include "platform/access/pages/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "platform/access/format/Errors.h"
#include "platform/access/pages/Journal.h"

namespace brenik::jet {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(20);

std::chrono::milliseconds& lockWait() {
  static std::chrono::milliseconds wait{3000};
  return wait;
}

// Recursive: a lock that fails while it is being taken is destroyed with the registry held.
std::recursive_mutex& registryMutex() {
  static std::recursive_mutex m;
  return m;
}
std::map<FileLock::Key, std::weak_ptr<FileLock>>& registry() {
  static std::map<FileLock::Key, std::weak_ptr<FileLock>> r;
  return r;
}

enum class Got { Yes, Held, Unsupported };

// Open file description locks on the whole file: a conversion either happens whole or leaves
// the lock as it was.
Got setLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return Got::Yes;
  return errno == EAGAIN || errno == EACCES ? Got::Held : Got::Unsupported;
}

bool journalBeside(const std::string& path) {
  return ::access(journalPath(path).c_str(), F_OK) == 0;
}

}  // namespace

void setLockWait(std::chrono::milliseconds wait) { lockWait() = wait; }

FileLock::FileLock(int fd, bool writable, Key key, std::string path)
    : fd_(fd), writable_(writable), key_(key), path_(std::move(path)) {}

FileLock::~FileLock() {
  {
    std::lock_guard<std::recursive_mutex> guard(registryMutex());
    const auto it = registry().find(key_);
    if (it != registry().end() && it->second.expired()) registry().erase(it);
  }
  ::close(fd_);  // lets the lock go
}

std::shared_ptr<FileLock> FileLock::open(const std::string& path, const struct stat& file,
                                         const std::function<void()>& recover) {
  const Key key{file.st_dev, file.st_ino};
  std::lock_guard<std::recursive_mutex> guard(registryMutex());
  if (auto shared = registry()[key].lock()) {
    // While this process writes the file, nothing in it is half done between two calls.
    if (!shared->writer_) shared->admit(recover);
    return shared;
  }
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) fail("No se puede abrir el archivo '" + path + "': " + systemError(errno));
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_dev != key.dev || now.st_ino != key.ino) {
    ::close(fd);
    fail("El archivo '" + path + "' ha cambiado mientras se abría; vuelva a intentarlo.");
  }
  std::shared_ptr<FileLock> lock(new FileLock(fd, writable, key, path));
  lock->admit(recover);
  registry()[key] = lock;
  return lock;
}

// Waits while a writer elsewhere holds the lock; a journal with no writer left is put back.
void FileLock::admit(const std::function<void()>& recover) {
  // Only one who could write may put a journal back; one who cannot still makes sure that
  // nobody is writing before it reads.
  const short recovering = writable_ ? F_WRLCK : F_RDLCK;
  const auto deadline = Clock::now() + lockWait();
  for (;;) {
    if (journalBeside(path_)) {
      const Got got = setLock(fd_, recovering);
      if (got != Got::Held) {
        supported_ = got == Got::Yes;
        try {
          recover();
        } catch (...) {
          setLock(fd_, F_UNLCK);
          throw;
        }
        setLock(fd_, F_UNLCK);
        return;
      }
    } else {
      const Got got = setLock(fd_, F_RDLCK);
      if (got == Got::Unsupported) {
        supported_ = false;
        return;
      }
      if (got == Got::Yes) {
        // A writer may have left a journal between the look and the lock.
        const bool journal = journalBeside(path_);
        setLock(fd_, F_UNLCK);
        if (!journal) return;
        continue;
      }
    }
    if (Clock::now() >= deadline)
      fail("'" + path_ +
           "' lo está modificando otro programa: no se puede abrir ahora. Vuelva a intentarlo "
           "cuando termine.");
    std::this_thread::sleep_for(kPoll);
  }
}

void FileLock::beginWriting(const void* writer) {
  std::lock_guard<std::recursive_mutex> guard(registryMutex());
  if (writer_ == writer) return;
  if (writer_)
    fail("El archivo '" + path_ + "' ya se está modificando en este programa: no se puede "
         "modificar a la vez desde otra conexión.");
  if (!supported_)
    fail("El archivo '" + path_ + "' está en una carpeta que no admite bloqueos de archivos: no "
         "se modifica, porque otro programa podría hacerlo a la vez.");
  if (!writable_)
    fail("El archivo '" + path_ + "' es de sólo lectura: no se puede modificar.");
  const auto deadline = Clock::now() + lockWait();
  while (setLock(fd_, F_WRLCK) != Got::Yes) {
    if (Clock::now() >= deadline)
      fail("El archivo '" + path_ + "' lo está modificando otro programa: no se puede "
           "modificar ahora. Vuelva a intentarlo cuando termine.");
    std::this_thread::sleep_for(kPoll);
  }
  writer_ = writer;
}

void FileLock::endWriting(const void* writer) {
  std::lock_guard<std::recursive_mutex> guard(registryMutex());
  if (writer_ != writer) return;
  setLock(fd_, F_UNLCK);
  writer_ = nullptr;
}

}  // namespace brenik::jet
