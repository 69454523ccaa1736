// kalvora-term compile: a term's code and listing, as the engine compiles it.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "engine/term_engine.h"

namespace kalvora {

namespace {

// The parser writes the options into these fields; the values set here are the defaults that the
// help shows.
struct TCompileArgs {
  std::string Term;
  std::string Var1 = "x";
  std::string Var2 = "y";
  int Capacity = kCodeCapacity;
};

// Two lowercase digits per byte, high half first, so 0x3A becomes "3a". The index is unchecked:
// count must not exceed bytes.size().
std::string Hex(const std::vector<uint8_t>& bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0xF]);
  }
  return hex;
}

int CompileTerm(const std::string& term, const TCompileArgs& args) {
  TCompileResult compiled;
  // The buffer's size and the capacity passed to Compile are the same number; 0 is allowed and
  // gives an empty buffer.
  compiled.CodeBuffer.assign(static_cast<size_t>(args.Capacity), 0);
  Compile(term, args.Var1, args.Var2, compiled, args.Capacity);
  Json entries = Json::array();
  for (const TListingEntry& entry : compiled.Listing.Entries)
    entries.push_back(entry.Text);
  const std::vector<uint8_t>& code = compiled.CodeBuffer;
  // code_length is printed as reported, but the hex stops at the buffer's end: a length of 12 with
  // 8 bytes of buffer prints 12 and 16 digits.
  const Json out = {
      {"kind", static_cast<int32_t>(compiled.ErrorKind)},
      {"error_pos", compiled.ErrorPos},
      {"code_length", compiled.CodeLength},
      {"code", Hex(code, std::min(static_cast<size_t>(compiled.CodeLength), code.size()))},
      {"listing", entries},
  };
  std::cout << out.dump() << '\n';
  // A term with an error has still printed its object, so the output keeps one line per term.
  return compiled.ErrorKind == TCompileError::None ? kExitOk : kExitFailed;
}

}  // namespace

TTermCommand AddCompileCommand(CLI::App& app) {
  // Parsing fills the fields after this function has returned, so they live on the heap, and the
  // copy of the pointer in Run keeps them alive.
  auto args = std::make_shared<TCompileArgs>();
  CLI::App* compile = app.add_subcommand(
      "compile", "Compile TERM; print kind, error position, code length, code bytes and listing");
  compile->add_option("--var1", args->Var1, "Name of variable 1")->capture_default_str();
  compile->add_option("--var2", args->Var2, "Name of variable 2")->capture_default_str();
  compile->add_option("--capacity", args->Capacity, "Size of the code area in bytes")
      ->check(CLI::Range(0, static_cast<int>(kCodeCapacity)))
      ->capture_default_str();
  compile->add_option("TERM", args->Term, "The term, or - for standard input")->required();
  return {compile, [args] {
            return ForEachTerm(args->Term,
                               [&](const std::string& term) { return CompileTerm(term, *args); });
          }};
}

}  // namespace kalvora
