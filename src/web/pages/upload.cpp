/*
 * Handles a file upload. HandleUpload first checks the method, the multipart form and the total
 * size of the file parts. UploadRefusal then checks the target object and the user's rights,
 * before the uploads directory is created or any file is written. The client's extension is
 * cleaned by UploadExtension and refused when it is in kExecutableExtensions. CreateUploadFile
 * picks a fresh name from the nanosecond clock. Every answer is JSON: a refusal carries "error",
 * and success answers 201 with the stored file's "/uploads/" address.
 */
#include "web/pages/upload.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/json.h"
#include "core/record_id.h"
#include "metadata/registry.h"
#include "platform/files.h"
#include "web/files.h"
#include "web/record_access.h"

namespace vorn::web {
namespace {

// These are compared with the lower-cased extension UploadExtension returns, so ".PHP" is refused
// as well.
constexpr std::array<const char*, 5> kExecutableExtensions = {".php", ".exe", ".sh", ".bat", ".js"};

// A locale-free test: bytes of non-ASCII letters fail it.
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void answer(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, "application/json; charset=utf-8");
}

void refuse(httplib::Response& response, int status, const std::string& message) {
  answer(response, status, "{\"error\": " + JsonString(message) + "}");
}

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A text field of the multipart form, else the query parameter of that name.
std::string FormField(const httplib::Request& request, const std::string& name) {
  // A part with a file name is a file, not a text field. The first text part of that name wins,
  // and with none the query parameter of that name is used, which is empty when absent.
  auto [first, last] = request.files.equal_range(name);
  for (auto it = first; it != last; ++it)
    if (it->second.filename.empty()) return it->second.content;
  return request.get_param_value(name);
}

// Looks at header fields and at every table-part column.
bool HoldsFiles(const ObjectMetadata& object) {
  for (const auto& field : object.Fields)
    if (field.Type == data_type::kFile) return true;
  for (const auto& part : object.TableParts)
    for (const auto& column : part.Columns)
      if (column.Type == data_type::kFile) return true;
  return false;
}

// A file is uploaded into a record: the form sends its object ("object") and the record's
// id ("id", none for a new record). The user must be able to save that record, as the
// form's save would ask: the right to change it and a row the condition shows, or the
// right to create one. The message of the refusal, or nothing.
std::optional<std::pair<int, std::string>> UploadRefusal(const WebRequest& request) {
  const std::string name = FormField(request.http, "object");
  if (name.empty()) return std::pair{400, std::string("Не указан объект, к которому прикрепляется файл (поле 'object')")};
  auto object = GlobalRegistry().Find(name);
  if (!object) return std::pair{400, "Объект '" + name + "' не найден в реестре."};
  if (!HoldsFiles(*object)) return std::pair{400, "В объекте '" + name + "' нет полей для файлов"};
  // An id that does not read as a record id is refused with its error's message. An id of 0 stands
  // for a new record.
  auto id = ReadRecordID(FormField(request.http, "id"));
  if (!id) return std::pair{400, id.error().message};
  RecordAccess access(request.user_login, name);
  // A new record needs only "ДОБАВЛЕНИЕ". An existing one needs "ИЗМЕНЕНИЕ" and must also be
  // visible to the user.
  if (*id == 0)
    return access.Holds("ДОБАВЛЕНИЕ") ? std::nullopt
                                      : std::optional(std::pair{403, std::string("Доступ запрещен: нет прав на создание")});
  if (!access.Holds("ИЗМЕНЕНИЕ")) return std::pair{403, std::string("Доступ запрещен: нет прав на изменение")};
  if (auto visible = access.Visible(*id); !visible) return std::pair{403, visible.error().message};
  return std::nullopt;
}

}  // namespace

std::pair<int, std::string> CreateUploadFile(const std::filesystem::path& dir, const std::string& extension,
                                             int64_t stamp) {
  // Up to 1000 consecutive stamps are tried. If stamp 1700 is taken, 1701 is tried next.
  for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
    std::string name = std::to_string(stamp) + extension;
    int fd = platform::CreateNewFile(dir / name, 0666);
    if (fd >= 0) return {fd, name};
    // Only a name already taken (EEXIST) moves on to the next stamp; any other failure gives up at
    // once.
    if (errno != EEXIST) break;
  }
  return {-1, ""};
}

std::optional<std::string> UploadExtension(const std::string& client_name) {
  size_t dot = client_name.rfind('.');
  // A separator after the last dot means that dot belongs to a directory name.
  if (dot == std::string::npos || client_name.find_first_of("/\\", dot) != std::string::npos) return std::nullopt;
  std::string extension = client_name.substr(dot);
  // A lone "." gives no extension.
  if (extension.size() < 2) return std::nullopt;
  for (size_t i = 1; i < extension.size(); ++i) {
    if (!isAsciiAlnum(extension[i])) return std::nullopt;
    if (extension[i] >= 'A' && extension[i] <= 'Z') extension[i] = static_cast<char>(extension[i] - 'A' + 'a');
  }
  return extension;
}

const httplib::MultipartFormData* UploadedFile(const httplib::Request& request, const std::string& field) {
  auto [first, last] = request.files.equal_range(field);
  for (auto it = first; it != last; ++it)
    if (!it->second.filename.empty()) return &it->second;
  return nullptr;
}

void HandleUpload(const WebRequest& request, httplib::Response& response) {
  const httplib::Request& http = request.http;
  if (http.method != "POST") {
    refuse(response, 405, "Разрешен только POST запрос");
    return;
  }
  if (!http.is_multipart_form_data()) {
    refuse(response, 400, "Ошибка обработки формы или файл слишком большой (макс 10МБ)");
    return;
  }
  // Only parts with a file name count toward the limit; text fields do not.
  size_t total = 0;
  for (const auto& [name, part] : http.files)
    if (!part.filename.empty()) total += part.content.size();
  if (total > kMaxUploadBytes) {
    refuse(response, 413, "Ошибка обработки формы или файл слишком большой (макс 10МБ)");
    return;
  }
  if (auto refusal = UploadRefusal(request)) {
    refuse(response, refusal->first, refusal->second);
    return;
  }
  // Only the first file-carrying part named "file" is stored; any others are ignored.
  const httplib::MultipartFormData* file = UploadedFile(http, "file");
  if (!file) {
    refuse(response, 400, "Файл не найден в запросе (ожидается поле 'file')");
    return;
  }
  const std::filesystem::path dir = kUploadsDir;
  std::error_code error;
  // The error_code form turns a failure into a 500 answer instead of an exception. is_directory
  // also catches a path that exists as a plain file.
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir)) {
    refuse(response, 500, "Ошибка создания директории на сервере");
    return;
  }
  // A file name without a usable extension is stored under the bare stamp.
  std::string extension = UploadExtension(file->filename).value_or("");
  for (const char* forbidden : kExecutableExtensions) {
    if (extension == forbidden) {
      refuse(response, 403, "Загрузка исполняемых файлов запрещена");
      return;
    }
  }
  auto [fd, name] = CreateUploadFile(dir, extension, nowNanoseconds());
  if (fd < 0) {
    refuse(response, 500, "Ошибка сохранения файла");
    return;
  }
  bool written = platform::WriteAll(fd, file->content);
  // The descriptor is closed even when writing failed. Either failure answers 500.
  bool closed = platform::CloseFile(fd);
  if (!written || !closed) {
    refuse(response, 500, "Ошибка записи файла");
    return;
  }
  // The name is the stamp's digits plus the extension, so it needs no escaping in the address.
  answer(response, 201, "{\"status\": \"success\", \"url\": " + JsonString("/uploads/" + name) + "}");
}

}  // namespace vorn::web
