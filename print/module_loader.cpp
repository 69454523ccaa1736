/*
 * Finds a shared module by its path from the running program's directory, loads it and looks up
 * one function in it.
 */
#include "print/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

namespace kalvora {

std::string ModulePath(const std::string& relativePath) {
  std::string self(4096, '\0');
  // readlink adds no terminating zero, so its returned length sets the string's size below.
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return relativePath;
  self.resize(static_cast<size_t>(length));
  return self.substr(0, self.find_last_of('/') + 1) + relativePath;
}

void* LoadModuleEntry(const std::string& relativePath, const char* entry, std::string& reason) {
  const std::string path = ModulePath(relativePath);
  // Never closed: see the header.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    reason = dlerror();
    return nullptr;
  }
  // Clears older errors, so the dlerror below speaks of dlsym.
  dlerror();
  void* function = dlsym(handle, entry);
  if (!function) {
    const char* error = dlerror();
    reason = error ? error : path + ": " + entry + " is no function";
    return nullptr;
  }
  return function;
}

}  // namespace kalvora
