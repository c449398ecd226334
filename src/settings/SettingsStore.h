#pragma once

// The per-user settings store: key paths (such as "\Software\Quillmoor\Orbitview"),
// each holding named values that are either 32-bit integers or strings. The
// type of a value is kept, so reading an integer that was stored as a string
// fails and the caller keeps its default.
//
// One JSON file serves every key, so that the maker's programs share the
// "App Paths" key as they would share a registry. Reads and writes work on the
// copy in memory; Flush writes the file atomically (temporary file, then rename).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

class TSettingsStore {
public:
  using TValue = std::variant<int32_t, std::string>;

  // A store backed by the given file; Load is not called yet.
  explicit TSettingsStore(std::filesystem::path file);

  // Reads the file. A missing file is an empty store; an unreadable or
  // corrupt one also leaves the store empty and sets LoadProblem, so the
  // program starts with defaults and can say why. Returns true when the
  // file was read or did not exist.
  bool Load();
  // Writes every key atomically. A corrupt file found by Load is first kept
  // beside it as "<name>.corrupt" rather than silently lost. Returns false
  // (and sets FlushProblem) when the file cannot be written.
  bool Flush();

  const std::string& LoadProblem() const { return FLoadProblem; }
  const std::string& FlushProblem() const { return FFlushProblem; }
  const std::filesystem::path& File() const { return FFile; }

  bool KeyExists(const std::string& keyPath) const;
  void CreateKey(const std::string& keyPath);
  std::optional<int32_t> ReadInteger(const std::string& keyPath, const std::string& name) const;
  std::optional<std::string> ReadString(const std::string& keyPath, const std::string& name) const;
  bool ValueExists(const std::string& keyPath, const std::string& name) const;
  // Writing creates the key when missing.
  void WriteInteger(const std::string& keyPath, const std::string& name, int32_t value);
  void WriteString(const std::string& keyPath, const std::string& name, const std::string& value);

  // The per-user store file: ${XDG_CONFIG_HOME:-~/.config}/Quillmoor/settings.json.
  static std::filesystem::path DefaultFile();

private:
  const TValue* Find(const std::string& keyPath, const std::string& name) const;

  std::filesystem::path FFile;
  std::map<std::string, std::map<std::string, TValue>> FKeys;
  bool FCorruptFileFound = false;
  std::string FLoadProblem;
  std::string FFlushProblem;
};
