/*
 * Keeps settings in a two-level map, key path to name to value, and carries it to and from one
 * JSON file. Load replaces the map with the file's contents, and the read and write methods then
 * touch only the map, so a change reaches the disk only through Flush. Flush writes the whole map,
 * not a merge, so Load has to come first or the values already in the file are lost. A file that
 * Load refuses sets a flag, which the next Flush uses to move that file aside before writing.
 */
#include "settings/SettingsStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "files/RegularFile.h"
#include "files/SafeFile.h"

using json = nlohmann::json;

namespace {
// The store must not grow without bound if a file of another kind is named.
constexpr std::uintmax_t MaxStoreFileBytes = 16 * 1024 * 1024;
// "settings.json.corrupt", or the first of ".corrupt.1", ".corrupt.2", ...
// not taken: an earlier backup is never overwritten.
std::filesystem::path FreeBackupName(const std::filesystem::path& file) {
  std::error_code ec;
  std::string name = file.string() + ".corrupt";
  // symlink_status looks at the name itself, so even a link whose target is gone counts as taken.
  for (int n = 1; std::filesystem::symlink_status(name, ec).type() !=
                      std::filesystem::file_type::not_found;
       ++n)
    name = file.string() + ".corrupt." + std::to_string(n);
  return name;
}

}  // namespace

TSettingsStore::TSettingsStore(std::filesystem::path file) : FFile(std::move(file)) {}

// A variable that is set but empty counts as unset. With no XDG_CONFIG_HOME and HOME=/home/me the
// result is /home/me/.config/Quillmoor/settings.json; with neither, the file goes under the
// temporary directory.
std::filesystem::path TSettingsStore::DefaultFile() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "Quillmoor" / "settings.json";
}

// Writes not yet flushed are dropped, since the map is cleared before the file is looked at.
bool TSettingsStore::Load() {
  FKeys.clear();
  FLoadProblem.clear();
  FCorruptFileFound = false;
  std::error_code ec;
  if (!std::filesystem::exists(FFile, ec)) return true;

  // Parsing fills FKeys as it goes, so a fault found late must clear the entries already taken.
  // The flag is set for unreadable and oversized files too, not just for bad JSON.
  auto refuse = [&](const std::string& why) {
    FKeys.clear();
    FCorruptFileFound = true;
    FLoadProblem = "Settings file " + FFile.string() + " " + why + "; starting with default settings";
    return false;
  };
  // A named pipe under the settings' name must not hang the start.
  std::string reason;
  const int fd = OpenRegularFile(FFile.string(), reason);
  if (fd < 0) return refuse("cannot be read (" + reason + ")");
  std::string text;
  char chunk[65536];
  ssize_t got = 0;
  // read may return less than a chunk, so it repeats until 0 marks the end; a call interrupted by
  // a signal is tried again. Any other error leaves got negative for the check below.
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) text.append(chunk, size_t(got));
    // Tested after each chunk, so text passes the limit by at most 64 KiB before reading stops.
    if (text.size() > MaxStoreFileBytes) break;
  }
  ::close(fd);
  if (text.size() > MaxStoreFileBytes) return refuse("is too large");
  if (got < 0) return refuse("cannot be read");

  // A syntax error gives a discarded value instead of an exception; an empty file ends up there as
  // well.
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return refuse("is not valid");
  for (auto& [keyPath, values] : root.items()) {
    if (!values.is_object()) return refuse("is not valid");
    // Creates the key even when it holds no values, so an empty key survives the round trip.
    auto& key = FKeys[keyPath];
    for (auto& [name, entry] : values.items()) {
      // Every value is {"type": "integer"|"string", "data": ...}, so that the
      // type survives the round trip.
      if (!entry.is_object() || !entry.contains("type") || !entry.contains("data"))
        return refuse("is not valid");
      const auto& type = entry["type"];
      const auto& data = entry["data"];
      if (type == "integer" && data.is_number_integer()) {
        const auto v = data.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return refuse("is not valid");
        key[name] = int32_t(v);
      } else if (type == "string" && data.is_string()) {
        key[name] = data.get<std::string>();
      } else {
        return refuse("is not valid");
      }
    }
  }
  return true;
}

bool TSettingsStore::Flush() {
  FFlushProblem.clear();
  json root = json::object();
  for (const auto& [keyPath, values] : FKeys) {
    json key = json::object();
    for (const auto& [name, value] : values) {
      if (const auto* i = std::get_if<int32_t>(&value))
        key[name] = {{"type", "integer"}, {"data", *i}};
      else
        key[name] = {{"type", "string"}, {"data", std::get<std::string>(value)}};
    }
    root[keyPath] = std::move(key);
  }

  // A settings file kept elsewhere behind a symbolic link stays there: the
  // link's target is what is replaced.
  std::error_code ec;
  // FFile keeps the link's own path, so the link is followed afresh on each Flush, and a backup
  // lands beside the target.
  std::filesystem::path file = FFile;
  if (std::filesystem::is_symlink(file, ec)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
    if (!ec) file = resolved;
  }
  std::filesystem::create_directories(file.parent_path(), ec);
  // Must come before the commit, which would replace the old file under the same name. Clearing
  // the flag keeps later flushes from setting aside what this store wrote.
  if (FCorruptFileFound) {
    std::filesystem::rename(file, FreeBackupName(file), ec);
    FCorruptFileFound = false;
  }
  const std::string text = root.dump(2) + '\n';
  TSafeFile out(file.string());
  // The chain stops at the first failure, so Commit runs only after Open and Write have succeeded.
  if (out.Open() && out.Write(text.data(), text.size()) && out.Commit()) return true;
  FFlushProblem = "Settings could not be written to " + file.string() + ": " + out.Reason();
  return false;
}

bool TSettingsStore::KeyExists(const std::string& keyPath) const {
  return FKeys.count(keyPath) != 0;
}

// An existing key keeps its values.
void TSettingsStore::CreateKey(const std::string& keyPath) { FKeys[keyPath]; }

// Looks up with find, as operator[] would create the missing key. The pointer leads into FKeys, so
// it must not be kept across a Load.
const TSettingsStore::TValue* TSettingsStore::Find(const std::string& keyPath,
                                                   const std::string& name) const {
  const auto key = FKeys.find(keyPath);
  if (key == FKeys.end()) return nullptr;
  const auto value = key->second.find(name);
  return value == key->second.end() ? nullptr : &value->second;
}

bool TSettingsStore::ValueExists(const std::string& keyPath, const std::string& name) const {
  return Find(keyPath, name) != nullptr;
}

// Nothing is converted: a stored string "5" gives no integer, just as a missing value does, though
// ValueExists still reports it.
std::optional<int32_t> TSettingsStore::ReadInteger(const std::string& keyPath,
                                                   const std::string& name) const {
  const auto* value = Find(keyPath, name);
  if (!value) return std::nullopt;
  if (const auto* i = std::get_if<int32_t>(value)) return *i;
  return std::nullopt;
}

std::optional<std::string> TSettingsStore::ReadString(const std::string& keyPath,
                                                      const std::string& name) const {
  const auto* value = Find(keyPath, name);
  if (!value) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  return std::nullopt;
}

void TSettingsStore::WriteInteger(const std::string& keyPath, const std::string& name,
                                  int32_t value) {
  // Replaces the type along with the value, so a string stored under this name becomes an integer.
  FKeys[keyPath][name] = value;
}

void TSettingsStore::WriteString(const std::string& keyPath, const std::string& name,
                                 const std::string& value) {
  FKeys[keyPath][name] = value;
}
