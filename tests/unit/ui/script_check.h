#pragma once
// Checks generated browser script with the JavaScript engine the build already uses for
// its npm packages; skipped where no "node" is on the PATH.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "core/utf8_path.h"

namespace vorn {

// `body` is run by the page as the body of a function, so it is checked as one.
inline void ExpectValidScript(const std::string& body) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  test::TempDir dir;
  test::WriteFile(dir / "script.js", "(function() {\n" + body + "\n});\n");
  const std::string command = "node --check '" + Utf8FromPath(dir / "script.js") + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << body;
}

}  // namespace vorn
