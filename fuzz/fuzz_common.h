// What every fuzz target shares: a scratch directory of its own (readers that
// take a path get the input as a file there), and the seed corpus, which a
// target writes with our own writers when started with LS_FUZZ_SEEDS=<dir>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// <scratch>/<name>; the directory is made on first use and removed at exit.
std::string Path(const std::string& name);
// Writes bytes as the whole file; false when the file cannot be written.
bool Put(const std::string& path, const void* data, size_t size);
inline bool Put(const std::string& path, const std::string& bytes) { return Put(path, bytes.data(), bytes.size()); }
std::string Get(const std::string& path);

// Defined by each target: valid inputs made by our writers.
std::vector<std::string> Seeds();

}  // namespace fuzz
