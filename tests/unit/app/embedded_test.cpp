/*
 * Checks that the browser libraries are compiled into the static file table under the paths the
 * server serves them at, each found and longer than 100 bytes.
 */
#include <gtest/gtest.h>

#include "core/embedded.h"

namespace vorn {
namespace {

TEST(EmbeddedStatic, BrowserLibrariesAtTheirServedPaths) {
  const char* paths[] = {
      "vendor/bootstrap/css/bootstrap.min.css",
      "vendor/bootstrap/js/bootstrap.bundle.min.js",
      "vendor/bootstrap/bootstrap-icons/bootstrap-icons.css",
      "vendor/bootstrap/bootstrap-icons/bootstrap-icons.min.css",
      "vendor/bootstrap/bootstrap-icons/fonts/bootstrap-icons.woff",
      "vendor/bootstrap/bootstrap-icons/fonts/bootstrap-icons.woff2",
      "vendor/chartjs/chart.js",
      "vendor/chartjs/chart.min.js",
      "vendor/flatpickr/flatpickr.min.css",
      "vendor/flatpickr/flatpickr.min.js",
      "vendor/flatpickr/ru.js",
      "vendor/imask/imask.min.js",
      "vendor/fonts/fonts.css",
  };
  for (const char* path : paths) {
    auto file = FindEmbedded(static_files::Files(), path);
    ASSERT_TRUE(file) << path;
    EXPECT_GT(file->size(), 100u) << path;
  }
  // Both chart paths hold identical bytes, so either name serves the same script.
  EXPECT_EQ(*FindEmbedded(static_files::Files(), "vendor/chartjs/chart.js"),
            *FindEmbedded(static_files::Files(), "vendor/chartjs/chart.min.js"));
  EXPECT_EQ(FindEmbedded(static_files::Files(), "vendor/bootstrap/css/bootstrap.min.css")->substr(0, 2), "@c");
  // A lookup of a path missing from the table gives an empty result, so this font is not embedded.
  EXPECT_FALSE(FindEmbedded(static_files::Files(), "vendor/fonts/inter.woff2"));
}

}  // namespace
}  // namespace vorn
