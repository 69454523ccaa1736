// A module for the loader's test, with one entry.
extern "C" __attribute__((visibility("default"))) int kalvora_test_answer() {
  return 42;
}
