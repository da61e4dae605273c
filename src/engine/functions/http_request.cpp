/*
 * Sends one HTTP request from configured logic and turns the answer into a value.
 * PerformHttpRequest checks the arguments, refuses to run inside a storage write transaction,
 * encodes any body with EncodeJson and splits the URL with SplitAddress into the client's origin
 * and the request path. The answer is collected by a content receiver capped at max_answer_bytes,
 * while a Watchdog thread stops the client once the total limit passes. After send returns, the
 * size cap, the watchdog and then the transport error are checked in that order. A non-empty
 * answer is parsed as JSON when its nesting depth allows, else returned as text.
 */
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "core/json.h"
#include "core/unicode.h"
#include "engine/functions/functions.h"
#include "engine/json_text.h"
#include "engine/limits.h"
#include "storage/storage.h"

namespace vorn::functions {
namespace {

// "scheme://host[:port]" and the path with its query, from an absolute http(s) address.
struct Address {
  std::string origin;
  std::string path;
};

std::optional<Address> SplitAddress(const std::string& url) {
  size_t sep = url.find("://");
  if (sep == std::string::npos) return std::nullopt;
  std::string scheme = ToLower(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string rest = url.substr(sep + 3);
  size_t end = rest.find_first_of("/?#");
  std::string host = rest.substr(0, end);
  if (host.empty()) return std::nullopt;
  std::string path = end == std::string::npos ? "/" : rest.substr(end);
  path = path.substr(0, path.find('#'));
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  return Address{scheme + "://" + host, path};
}

// True when the method is non-empty and every byte is visible ASCII outside the separator set, so
// blanks, control bytes, non-ASCII bytes and characters such as '/' or ':' reject it.
bool IsToken(const std::string& method) {
  if (method.empty()) return false;
  for (unsigned char c : method)
    if (c <= 32 || c >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}

// Only the connection time-out message quotes a limit; any code not listed gets the generic
// message.
std::string Describe(httplib::Error error, const HttpLimits& limits) {
  switch (error) {
    case httplib::Error::Connection: return "не удалось подключиться к серверу";
    case httplib::Error::ConnectionTimeout:
      return fmt::format("сервер не ответил на подключение за {} мс", limits.connect.count());
    case httplib::Error::Read: return "соединение прервано при чтении ответа";
    case httplib::Error::Write: return "соединение прервано при отправке запроса";
    case httplib::Error::ExceedRedirectCount: return "слишком много перенаправлений";
    case httplib::Error::Canceled: return "запрос прерван";
    case httplib::Error::SSLConnection: return "не удалось установить защищённое соединение";
    case httplib::Error::SSLLoadingCerts: return "не удалось загрузить корневые сертификаты";
    case httplib::Error::SSLServerVerification: return "сертификат сервера не прошёл проверку";
    case httplib::Error::Compression: return "не удалось распаковать ответ";
    default: return "неизвестная ошибка соединения";
  }
}

// Stops the client when the whole exchange outlasts `limit` (a peer that trickles its
// answer would otherwise hold the run for ever).
class Watchdog {
 public:
  // The thread starts at construction; thread_ is the last member, so the mutex, condition
  // variable and flags it uses already exist. Finish must run before destruction, since destroying
  // a joinable std::thread calls std::terminate.
  Watchdog(httplib::Client& client, std::chrono::milliseconds limit)
      : thread_([this, &client, limit] {
          std::unique_lock lock(mu_);
          // With the predicate, wait_for returns false only when the time ran out with done_ still
          // false; it also covers spurious wakeups and a Finish that came before the wait began.
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            expired_ = true;
            client.stop();
          }
        }) {}
  // Ends the watch; true when the time ran out first.
  bool Finish() {
    {
      std::lock_guard lock(mu_);
      // Setting done_ under the lock means the watcher either sees it before waiting or is woken
      // by the notify, so the signal cannot be lost.
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
    // expired_ is read after join, so the watcher's write is visible without taking the lock.
    return expired_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  bool expired_ = false;
  std::thread thread_;
};

}  // namespace

Result<Value> PerformHttpRequest(Context& context, const Args& args, const HttpLimits& limits) {
  if (args.size() < 2) return Fail("функция HTTP_ЗАПРОС ожидает как минимум 2 аргумента: метод и URL");
  if (!args[0].IsText()) return Fail("первый аргумент (метод) должен быть строкой");
  if (!args[1].IsText()) return Fail("второй аргумент (URL) должен быть строкой");
  // Trimmed and upper-cased, so " post " becomes "POST"; an empty method falls back to GET further
  // on.
  std::string method = ToUpper(TrimSpace(args[0].AsText()));
  const std::string& url = args[1].AsText();
  std::optional<std::string> body;
  // A null third argument sends no body; EncodeJson fails only for a NaN or infinite number
  // anywhere inside the value.
  if (args.size() > 2 && !args[2].IsNull()) {
    body = EncodeJson(args[2]);
    if (!body) return Fail("ошибка сериализации тела запроса в JSON: число NaN или бесконечность не записывается в JSON");
  }
  context.Log(fmt::format("Выполнение HTTP-запроса: {} {}", method, url));
  // A document is saved and posted as one write transaction, which every other writer of
  // the database waits for; a slow peer must not hold them all for up to the time-out.
  if (storage::InWriteTransaction())
    return Fail("HTTP_ЗАПРОС не выполняется во время записи или проведения документа: внешний вызов задержал бы "
                "все записи базы. Вызовите его из процедуры, расписания или эндпоинта");
  if (method.empty()) method = "GET";
  if (!IsToken(method)) return Fail(fmt::format("ошибка создания HTTP-запроса: недопустимый метод '{}'", method));
  auto address = SplitAddress(url);
  if (!address) return Fail(fmt::format("ошибка создания HTTP-запроса: некорректный адрес '{}'", url));
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
  // The Windows program is built without a TLS library.
  if (address->origin.starts_with("https://"))
    return Fail("ошибка создания HTTP-запроса: защищённые адреса (https) в версии для Windows не поддерживаются, "
                "используйте http");
#endif

  httplib::Client client(address->origin);
  if (!client.is_valid()) return Fail(fmt::format("ошибка создания HTTP-запроса: некорректный адрес '{}'", url));
  client.set_connection_timeout(limits.connect);
  // These time-outs are only per-phase; the Watchdog below is what bounds the whole exchange by
  // limits.total.
  client.set_read_timeout(limits.total);
  client.set_write_timeout(limits.total);
  // Redirects are followed; too many of them surface as ExceedRedirectCount.
  client.set_follow_location(true);

  httplib::Request request;
  request.method = method;
  request.path = address->path;
  if (body) {
    request.body = *body;
    request.set_header("Content-Type", "application/json; charset=utf-8");
  }
  std::string answer;
  bool too_big = false;
  // A chunk that would push the kept answer past the cap is not appended; returning false makes
  // the client abort the transfer. Example with a 10-byte cap: 9 bytes kept plus a 2-byte chunk is
  // refused.
  request.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
    if (answer.size() + size > limits.max_answer_bytes) {
      too_big = true;
      return false;
    }
    answer.append(data, size);
    return true;
  };

  httplib::Response response;
  httplib::Error error = httplib::Error::Success;
  // Created right before send, so its clock covers connect, write and read; Finish right after
  // send always joins the thread.
  Watchdog watchdog(client, limits.total);
  bool sent = client.send(request, response, error);
  bool expired = watchdog.Finish();
  // Checked before `sent` because an abort from the receiver or the watchdog also makes send fail,
  // and the generic transport error would hide the real cause.
  if (too_big)
    return Fail(fmt::format("ошибка чтения ответа HTTP-запроса: ответ больше допустимых {} байт", limits.max_answer_bytes));
  if (expired)
    return Fail(fmt::format("ошибка выполнения HTTP-запроса: ответ не получен за {} мс", limits.total.count()));
  if (!sent) return Fail("ошибка выполнения HTTP-запроса: " + Describe(error, limits));

  context.Log(fmt::format("HTTP-запрос завершен со статусом {}", response.status));
  // The status is only logged: any status returns its body, and an empty body gives null.
  if (answer.empty()) return Value();
  // Measured before parsing, so even text that is not JSON is refused when its brackets nest past
  // the limit.
  if (JsonDepth(answer) > limits::kMaxJsonDepth)
    return Fail(fmt::format("ошибка чтения ответа HTTP-запроса: вложенность JSON глубже {} уровней", limits::kMaxJsonDepth));
  if (auto json = ParseJson(answer)) return std::move(*json);
  // Text that does not parse as JSON is returned as it came.
  return Value(std::move(answer));
}

// HTTP_ЗАПРОС(method, url[, body]): the answer decoded as JSON (as text when it is none,
// null when empty), whatever its status; a body is sent as JSON.
Result<Value> HttpRequest(Context& context, const Args& args) {
  // Binds the fixed limits; PerformHttpRequest takes them as a parameter.
  return PerformHttpRequest(context, args,
                            HttpLimits{limits::kHttpConnectTimeout, limits::kHttpTotalTimeout, limits::kHttpMaxAnswerBytes});
}

}  // namespace vorn::functions
