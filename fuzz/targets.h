// The entry functions the fuzzers drive: each takes arbitrary bytes and feeds them to one reader
// of outside input, as the game would meet them (a file in the documents or resource folder, a
// remote value, a reply header). The libFuzzer binaries call them, and the ordinary test suite
// replays every saved input (fuzz/corpus/<target>/) through the same functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vendrix::fuzz {

using Entry = void (*)(const uint8_t* data, size_t size);

struct Target {
    std::string_view name; // also the corpus folder's name
    Entry run;
};

// Every target, in a fixed order.
const std::vector<Target>& targets();
const Target* findTarget(std::string_view name);

// A private documents and resource folder, silent logs and a fixed clock; once per process.
void setUp();

} // namespace vendrix::fuzz
