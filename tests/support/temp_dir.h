#pragma once
// A fresh temporary folder, removed with everything in it when the object goes away. Its name
// holds Cyrillic letters and a blank, as the folders of many users do, so every test that
// works in one also proves that such paths reach the files they name.
#include <filesystem>
#include <string>

#include "core/utf8_path.h"

namespace vorn::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / PathFromUtf8(name); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

}  // namespace vorn::test
