// Loading a module of the program (the printer channel, the sheet's PDF writer) on first use,
// so that what it links (Qt PrintSupport, CUPS, Qt Gui) is not loaded at every start. Free of
// Qt: the window and kalvora-term load their modules the same way.
#pragma once

#include <string>

namespace kalvora {

// The module at relativePath from the directory of the running program (where it lies in the
// build tree as in the installed system), loaded and kept loaded for the rest of the
// program's life (Qt's own clean-up at exit runs code from a module on Qt). Returns the
// function named entry, or nullptr with the reason (the dynamic linker's) in reason.
void* LoadModuleEntry(const std::string& relativePath, const char* entry, std::string& reason);

// The same, as the entry's function type.
template <typename TEntry>
TEntry LoadModuleEntry(const std::string& relativePath, const char* entry, std::string& reason) {
  return reinterpret_cast<TEntry>(LoadModuleEntry(relativePath, entry, reason));
}

// The path a module at relativePath from the running program's directory has.
std::string ModulePath(const std::string& relativePath);

}  // namespace kalvora
