// Feeds every file of the folders given to a fuzz target's entry point, in
// name order, so that the seeds (and every crash input once added to them)
// run in the ordinary test suite without libFuzzer. Each input is copied into
// a buffer of exactly its size, so the sanitizer build sees a read past its
// end. A folder that is missing or holds no file fails: a replay of nothing
// would pass whatever the target does.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // An empty input still gets a valid pointer, as libFuzzer gives it.
  const auto input = std::make_unique<uint8_t[]>(std::max<size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), input.get());
  LLVMFuzzerTestOneInput(input.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s seed-folder...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const auto files = FilesIn(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "no seed files in %s\n", argv[i]);
      return 1;
    }
    for (const auto& file : files) {
      // Named before it runs: a crash then shows which input caused it.
      std::fprintf(stderr, "replaying %s\n", file.string().c_str());
      if (!Replay(file)) {
        std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
        return 1;
      }
    }
    std::fprintf(stderr, "%zu inputs from %s\n", files.size(), argv[i]);
  }
  return 0;
}
