// The one module loader: a module beside the test program is found, its entry called; a
// missing module or entry gives the dynamic linker's reason, which names what is missing.
#include "print/module_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvora {
namespace {

using TAnswer = int (*)();

TEST(ModuleLoader, FindsTheModuleBesideTheProgramAndItsEntry) {
  std::string reason;
  const auto answer =
      LoadModuleEntry<TAnswer>("module_loader_test_module.so", "kalvora_test_answer", reason);
  ASSERT_NE(answer, nullptr) << reason;
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(reason, "");
}

TEST(ModuleLoader, SaysWhatIsMissing) {
  struct TCase {
    const char* Module;
    const char* Entry;
    const char* Named;  // in the reason
  };
  const TCase cases[] = {
      {"no_such_module.so", "kalvora_test_answer", "no_such_module.so"},
      {"../no_such_folder/module_loader_test_module.so", "kalvora_test_answer", "no_such_folder"},
      {"module_loader_test_module.so", "kalvora_no_such_entry", "kalvora_no_such_entry"},
  };
  for (const TCase& c : cases) {
    std::string reason;
    EXPECT_EQ(LoadModuleEntry(c.Module, c.Entry, reason), nullptr) << c.Module;
    EXPECT_NE(reason.find(c.Named), std::string::npos) << reason;
  }
}

TEST(ModuleLoader, PathIsRelativeToTheProgramsFolder) {
  const std::string path = ModulePath("lib/x.so");
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path.substr(path.size() - 9), "/lib/x.so");
}

}  // namespace
}  // namespace kalvora
