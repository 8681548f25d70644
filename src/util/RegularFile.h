#pragma once

#include <sys/stat.h>

#include <string>

namespace brenik {

// Opens `path` for reading when it is a regular file. Never blocks: a FIFO or a device is
// refused before it is opened for reading. Returns the descriptor, or -1 with `why` set to the
// reason in Spanish ("no existe", "es una carpeta", "no hay permiso para leerlo", ...).
// `info`, when given, receives what the open file is.
int openRegularFile(const std::string& path, std::string& why, struct stat* info = nullptr);

}  // namespace brenik
