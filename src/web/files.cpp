/*
 * Serves the two file routes and the helpers they share. FileInFolder strips the route prefix and
 * rejects any piece of the path that could step out of the folder. handleStatic then looks the
 * name up in the embedded bundle and answers with a content hash as its ETag, computed once per
 * file. handleUploads resolves the name on disk, checks that the resolved file still lies inside
 * the upload folder, and reads it whole. ContentTypeFor and ShownInline both judge a name by its
 * last extension; uploads of kinds that are not shown inline are sent as downloads.
 */
#include "web/files.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <mutex>

#include <fmt/format.h>

#include "templating/page_templates.h"
#include "core/unicode.h"
#include "core/utf8_path.h"

namespace vorn::web {
namespace fs = std::filesystem;
namespace {

// A strong validator per embedded file, computed once: the bundle never changes while
// the process runs.
const std::string& EmbeddedETag(std::string_view path, std::string_view bytes) {
  // Handlers can run on several threads and share this cache, so the lookup and the insert both
  // happen under the lock. A tag is computed at most once per path and reused afterwards.
  static std::mutex mu;
  static std::map<std::string_view, std::string> tags;
  std::lock_guard lock(mu);
  auto it = tags.find(path);
  if (it != tags.end()) return it->second;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  // The 64-bit hash is written as 16 lowercase hex digits inside quotes, which is the strong ETag
  // form; for example, a hash of 255 gives "\"00000000000000ff\"".
  return tags.emplace(path, fmt::format("\"{:016x}\"", hash)).first->second;
}

// Uploaded files shown in the browser: pictures, PDF, office documents and plain text.
// Anything else (pages, scripts, SVG, archives, unknown kinds) is only ever downloaded.
bool ShownInline(const std::string& name) {
  static const std::set<std::string> kShown = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".ico",
                                               ".pdf", ".doc", ".docx", ".xls", ".xlsx", ".txt", ".csv"};
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // Only a dot after the last '/' starts an extension. For "a.d/readme" the last dot lies in a
  // folder name, so the file counts as having no extension and is not shown inline.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  // The extension is lower-cased before the lookup, so "Report.PDF" matches ".pdf".
  return kShown.contains(ToLower(name.substr(dot)));
}

}  // namespace

std::string ContentTypeFor(const std::string& name) {
  static const std::map<std::string, std::string> types = {
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".xml", "text/xml; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".bmp", "image/bmp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".pdf", "application/pdf"},
      {".zip", "application/zip"},
      {".gz", "application/gzip"},
      {".doc", "application/msword"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {".xls", "application/vnd.ms-excel"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".mp4", "video/mp4"},
      {".mp3", "audio/mpeg"},
  };
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // This uses the same last-extension rule as ShownInline. "archive.tar.gz" gives ".gz" and so
  // application/gzip; a name with no extension, or an extension not in the table, falls through to
  // application/octet-stream.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    auto it = types.find(ToLower(name.substr(dot)));
    if (it != types.end()) return it->second;
  }
  return "application/octet-stream";
}

std::optional<std::string> FileInFolder(const std::string& path, const std::string& prefix) {
  // The prefix must match at the very start; "/static/css/app.css" with prefix "/static/" leaves
  // "css/app.css".
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string rest = path.substr(prefix.size());
  // The three-character length is needed so that NUL is part of the searched set; a plain literal
  // would end the set before it.
  if (rest.empty() || rest.find_first_of(std::string("\\:\0", 3)) != std::string::npos) return std::nullopt;
  size_t start = 0;
  // The `<=` makes the loop also visit the piece after a trailing slash. So "css/" ends in an
  // empty piece and is rejected, and a leading '/' (as in "/static//x") makes the first piece
  // empty and is rejected too.
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string_view piece = std::string_view(rest).substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
    start = end + 1;
  }
  return rest;
}

void handleStatic(const WebRequest& request, httplib::Response& response) {
  auto name = FileInFolder(request.http.path, "/static/");
  if (!name) return NotFound(response);
  const EmbeddedFiles& files = GetStaticFS().Files();
  auto it = files.find(*name);
  if (it == files.end()) return NotFound(response);
  const std::string& etag = EmbeddedETag(it->first, it->second);
  response.set_header("ETag", etag);
  response.set_header("Cache-Control", "no-cache");
  response.set_header("X-Content-Type-Options", "nosniff");
  // The ETag and cache headers are set before this test, so a 304 answer carries them as well. The
  // test is an exact text match, so an If-None-Match header holding several tags gets the full
  // body.
  if (request.http.get_header_value("If-None-Match") == etag) {
    response.status = 304;
    return;
  }
  // "no-cache" makes the browser check back on every use, so an unchanged file costs only a 304
  // with no body.
  response.set_content(it->second.data(), it->second.size(), ContentTypeFor(*name));
}

void handleUploads(const WebRequest& request, httplib::Response& response) {
  auto name = FileInFolder(request.http.path, "/uploads/");
  if (!name) return NotFound(response);
  std::error_code ec;
  // If the upload folder does not exist, canonical fails and the request is answered 404.
  fs::path folder = fs::canonical(kUploadsDir, ec);
  if (ec) return NotFound(response);
  // canonical resolves links and fails for a missing file, so the check below compares the real
  // target of any link.
  fs::path file = fs::canonical(folder / PathFromUtf8(*name), ec);
  if (ec) return NotFound(response);
  // Links inside the folder must not lead out of it either. Compared by path elements, not
  // as text, so that separators and names beyond ASCII read the same on every system.
  fs::path inside = file.lexically_relative(folder);
  // A first element of ".." means the target lies outside the folder, and "." means it is the
  // folder itself. is_regular_file additionally rejects directories and anything that is not a
  // plain file.
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == "." || !fs::is_regular_file(file, ec))
    return NotFound(response);
  std::ifstream in(file, std::ios::binary);
  if (!in) return NotFound(response);
  // The whole file is read into memory before the response is built.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Uploaded pages and pictures never run as pages of this site.
  response.set_header("Content-Security-Policy", "sandbox");
  response.set_header("X-Content-Type-Options", "nosniff");
  if (!ShownInline(*name)) {
    // For kinds outside ShownInline, "attachment" together with the octet-stream type makes the
    // browser save the file instead of displaying it.
    response.set_header("Content-Disposition", "attachment");
    return response.set_content(bytes, "application/octet-stream");
  }
  response.set_content(bytes, ContentTypeFor(*name));
}

}  // namespace vorn::web
