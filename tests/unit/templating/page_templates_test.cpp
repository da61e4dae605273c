/*
 * Checks the embedded resources: every file in templates::Files must parse through GetTemplate, an
 * unknown name fails with a message, and GetStaticFS opens paths relative to the static folder
 * only.
 */
#include <gtest/gtest.h>

#include "templating/page_templates.h"

namespace vorn {
namespace {

TEST(PageTemplates, EveryEmbeddedTemplateParses) {
  for (const auto& [file, text] : templates::Files()) {
    auto set = GetTemplate(file);
    EXPECT_TRUE(set) << file << ": " << set.error().message;
  }
}

TEST(PageTemplates, MissingFileIsAnError) {
  auto set = GetTemplate("нет_такого.html");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message, "шаблон нет_такого.html не найден среди встроенных файлов");
  // The layout loader fails as soon as any one of its files is unknown.
  EXPECT_FALSE(GetLayoutTemplate("layout.html", "sidebar.html", "нет_такого.html"));
}

TEST(StaticFiles, LookUpRelativeToTheStaticFolder) {
  StaticFS fs = GetStaticFS();
  ASSERT_FALSE(fs.Files().empty());
  auto [path, bytes] = *fs.Files().begin();
  auto opened = fs.Open(path);
  ASSERT_TRUE(opened);
  // The pointers must be equal, so Open returns a view of the embedded bytes rather than a copy.
  EXPECT_EQ(opened->data(), bytes.data());
  EXPECT_TRUE(fs.Open("vendor/bootstrap/css/bootstrap.min.css"));
  // Paths carrying the "static/" prefix, or escaping the folder with "..", are not found.
  EXPECT_FALSE(fs.Open("static/vendor/bootstrap/css/bootstrap.min.css"));
  EXPECT_FALSE(fs.Open("../CMakeLists.txt"));
}

}  // namespace
}  // namespace vorn
