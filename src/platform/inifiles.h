#pragma once

#include <string>

// An INI file read and written one key at a time. The object only remembers the file's name:
// every read and every write opens the file anew, so a change made by another process is seen
// at the next read. Texts are bytes (Latin-1) and are never re-encoded.
class TIniFile {
public:
  explicit TIniFile(const std::string& FileName);

  const std::string& FileName() const;

  // The value of Ident in Section, or Default when the file, the section or the key is missing.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default);

  // Sets Ident in Section, creating the file, the section or the key as needed. The file is
  // replaced as a whole or not at all; on failure raises Exception "Unable to write to <path>:
  // <reason>", with the full path and the system's reason.
  // Writes of the same file, from any process or thread, take turns, so each one sees the
  // writes that finished before it; one that waits for its turn for more than a few seconds
  // fails. A write also removes the temporary files that killed writes of this file left
  // behind.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);

private:
  std::string FFileName;
};
