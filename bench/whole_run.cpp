// Runs one program to its end with its output thrown away, and prints what it cost as a whole
// process: wall seconds from its start to its reaping, CPU seconds (user + system), peak
// resident KiB, and its exit status.
//   whole_run PROGRAM [ARGUMENTS...]
// Kept to the C library on purpose: the kernel counts the memory of the process that starts a
// program into the program's peak, so the starter must stay small.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: whole_run PROGRAMA [ARGUMENTOS...]\n");
    return 2;
  }
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_addopen(&output, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&output, 1, 2);

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (const int e = posix_spawnp(&pid, argv[1], &output, nullptr, argv + 1, environ)) {
    std::fprintf(stderr, "whole_run: no se puede ejecutar %s: %s\n", argv[1], std::strerror(e));
    return 2;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("whole_run: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "whole_run: %s terminó por la señal %d\n", argv[1], WTERMSIG(status));
    return 2;
  }
  const auto micros = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
  const long wall = (end.tv_sec - start.tv_sec) * 1000000L + (end.tv_nsec - start.tv_nsec) / 1000;
  const long cpu = micros(usage.ru_utime) + micros(usage.ru_stime);
  std::printf("%ld.%06ld %ld.%06ld %ld %d\n", wall / 1000000, wall % 1000000, cpu / 1000000,
              cpu % 1000000, usage.ru_maxrss, WEXITSTATUS(status));
  return 0;
}
