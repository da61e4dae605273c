/*
 * Tests the built-in functions held in GlobalRegistry, mostly by calling them directly with ready
 * Values; only a few tests go through expression text. FunctionTest looks a function up by name
 * and either returns its result or, through ErrorOf, expects a failure and returns its message, so
 * most tests compare exact error texts. HttpRequestTest starts a local httplib server on a free
 * loopback port in SetUp, then stops and joins it in TearDown before the base teardown runs. Each
 * HTTP test talks only to routes defined in this file, and PerformHttpRequest is called directly
 * when a test needs its own time and size limits.
 */
#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <thread>

#include <httplib.h>

#include "core/json.h"
#include "engine/expression.h"
#include "logic_fixture.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

// Fixture whose helpers go straight to the registry, so arguments arrive as Values and no
// expression parsing takes part.
class FunctionTest : public LogicTest {
 protected:
  // Looks name up and runs it with the fixture's context. A missing name records a test failure
  // and returns an error rather than calling what the lookup gave back.
  Result<Value> Call(const std::string& name, std::vector<Value> args) {
    auto [function, found] = GlobalRegistry().GetFunction(name);
    EXPECT_TRUE(found) << name;
    if (!found) return Fail("нет функции " + name);
    return function(*context, args);
  }
  // Expects the call to fail and returns its message. On an unexpected success it records the
  // value's text and returns an empty text, so the caller's equality check also fails.
  std::string ErrorOf(const std::string& name, std::vector<Value> args) {
    auto result = Call(name, std::move(args));
    EXPECT_FALSE(result) << name << " gave " << (result ? ToText(*result) : "");
    return result ? "" : result.error().message;
  }
};

// Checks that all 49 listed names are registered, and that lookup is exact: a lower-case spelling
// and a name with a leading space are not found.
TEST_F(FunctionTest, TheTableHoldsTheFortyNineNames) {
  const char* names[] = {
      "ДОБАВИТЬ_ДАТУ", "ДОБАВИТЬ", "СРЕДНЕЕ", "НАЧАТЬ_ТРАНЗАКЦИЮ", "ЗАФИКСИРОВАТЬ_ТРАНЗАКЦИЮ", "СЦЕПИТЬ", "СОДЕРЖИТ",
      "ПРЕОБРАЗОВАТЬ", "КОЛИЧЕСТВО", "СОЗДАТЬ", "ТЕКУЩАЯДАТА", "ТЕКУЩАЯРОЛЬ", "ТЕКУЩЕЕВРЕМЯ", "ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ",
      "РАЗНОСТЬ_ДАТ", "ДЕНЬ", "УДАЛИТЬ_ОБЪЕКТ", "ВЫПОЛНИТЬ_ФОНОВО", "ВЫПОЛНИТЬ_ПОТОК", "НАЙТИ", "НАЙТИ_ВСЕ",
      "НАЙТИ_В_СТРОКЕ", "ФОРМАТ", "ПОЛУЧИТЬ", "ЕСТЬ_ПРАВО", "HTTP_ЗАГОЛОВОК", "HTTP_ЗАПРОС", "В_ТРАНЗАКЦИИ", "ЦЕЛОЕ",
      "ПУСТО", "ДЛИНА", "НИЖНИЙ_РЕГИСТР", "МАКСИМУМ", "МИНИМУМ", "МЕСЯЦ", "ЗАПРОС", "СЛУЧАЙНОЕ", "ПРОЧИТАТЬ",
      "УДАЛИТЬ_ИЗ", "ЗАМЕНИТЬ", "ОТМЕНИТЬ_ТРАНЗАКЦИЮ", "ОКРУГЛИТЬ", "ЗАПИСАТЬ", "ПОДСТРОКА", "СУММА", "ТРИМ",
      "ВЕРХНИЙ_РЕГИСТР", "ВАЛИДНА_ЛИ_СХЕМА", "ГОД"};
  EXPECT_EQ(std::size(names), 49u);
  for (const char* name : names) EXPECT_TRUE(GlobalRegistry().GetFunction(name).second) << name;
  EXPECT_FALSE(GlobalRegistry().GetFunction("пусто").second);
  EXPECT_FALSE(GlobalRegistry().GetFunction(" ПУСТО").second);
}

// ДЛИНА and ГОД are expected to print a log line and return null. Stdout is captured around both
// calls because the log goes there. The expected lines carry the names Length and Year rather than
// the called names, and the first includes the escape sequence printed before "]".
TEST_F(FunctionTest, PlaceholdersLogTheirNameAndGiveNull) {
  ::testing::internal::CaptureStdout();
  auto length = evaluateMathExpression(*context, "ДЛИНА('abc')");
  auto year = Call("ГОД", {Value(1.0)});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(length, Value());
  EXPECT_EQ(year, Value());
  EXPECT_THAT(out, HasSubstr("SYS\x1b[0m] Вызов функции Length\n"));
  EXPECT_THAT(out, HasSubstr("Вызов функции Year\n"));
}

// With no user entry for the login, the function returns the login itself, tester. After AddUser
// stores a FullName with surrounding spaces and single quotes, both a direct call and the
// expression form return the name with those stripped.
TEST_F(FunctionTest, CurrentUserGivesTheEmployeeNameOfTheUserTheLogicRunsFor) {
  EXPECT_EQ(Call("ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ", {}), Value("tester"));  // not configured: the login
  UserMetadata user;
  user.Login = "tester";
  user.FullName = " 'Петров Пётр' ";
  GlobalRegistry().AddUser(user);
  EXPECT_EQ(Call("ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ", {}), Value("Петров Пётр"));
  EXPECT_EQ(evaluateMathExpression(*context, "ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()"), Value("Петров Пётр"));
}

TEST_F(FunctionTest, IsEmpty) {
  // No arguments, null, empty text, "<nil>", and empty rows, lists or records count as empty.
  // Zero, false, a single space, and rows holding one empty record do not.
  const std::pair<std::vector<Value>, bool> cases[] = {
      {{}, true},
      {{Value()}, true},
      {{Value("")}, true},
      {{Value("<nil>")}, true},
      {{Rows({})}, true},
      {{Value(ValueList{})}, true},
      {{Value(Record{})}, true},
      {{Value(0.0)}, false},
      {{Value(false)}, false},
      {{Value(" ")}, false},
      {{Rows({Record{}})}, false},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(Call("ПУСТО", args), Value(expected)) << ToText(Value(ValueList(args.begin(), args.end())));
}

// The Сумма column holds 10, "2,5", "", "4", a row without the column, a bare 7, and integer 3.
// The total 17 = 10 + 4 + 3 shows that a text with a decimal comma, empty text, rows lacking the
// column and non-record items add nothing. Null or text given in place of a collection sums to 0,
// and a single argument is an error.
TEST_F(FunctionTest, SumAddsTheColumnOfRecordRows) {
  Value rows(ValueList{Value(Record{{"Сумма", Value(10.0)}}), Value(Record{{"Сумма", Value("2,5")}}),
                       Value(Record{{"Сумма", Value("")}}), Value(Record{{"Сумма", Value("4")}}),
                       Value(Record{{"Другое", Value(100.0)}}), Value(7.0), Value(Record{{"Сумма", Value(int64_t{3})}})});
  EXPECT_EQ(Call("СУММА", {rows, Value("Сумма")}), Value(17.0));
  EXPECT_EQ(Call("СУММА", {Value(), Value("Сумма")}), Value(0.0));
  EXPECT_EQ(Call("СУММА", {Value("текст"), Value("Сумма")}), Value(0.0));
  EXPECT_EQ(ErrorOf("СУММА", {rows}), "функция СУММА ожидает 2 аргумента: коллекцию и имя колонки");
}

// A real index 2.7 selects element 2, and a text with no leading number counts as 0. Records are
// read by key, and a missing key gives null. Out-of-range indexes, -1 included, are reported with
// the index and size, worded differently for row sets. Null and text collections are refused, and
// the text case names the type.
TEST_F(FunctionTest, GetReadsListsAndRecords) {
  Value list(ValueList{Value("a"), Value("b"), Value("c")});
  EXPECT_EQ(Call("ПОЛУЧИТЬ", {list, Value(1.0)}), Value("b"));
  EXPECT_EQ(Call("ПОЛУЧИТЬ", {list, Value(2.7)}), Value("c"));
  EXPECT_EQ(Call("ПОЛУЧИТЬ", {list, Value("x")}), Value("a"));  // no leading number: index 0
  EXPECT_EQ(Call("ПОЛУЧИТЬ", {Value(Record{{"k", Value(1.0)}}), Value("k")}), Value(1.0));
  EXPECT_EQ(Call("ПОЛУЧИТЬ", {Value(Record{}), Value("k")}), Value());
  EXPECT_EQ(ErrorOf("ПОЛУЧИТЬ", {list, Value(3.0)}), "индекс 3 выходит за границы массива (размер: 3)");
  EXPECT_EQ(ErrorOf("ПОЛУЧИТЬ", {list, Value(-1.0)}), "индекс -1 выходит за границы массива (размер: 3)");
  EXPECT_EQ(ErrorOf("ПОЛУЧИТЬ", {Rows({Record{}}), Value(1.0)}),
            "индекс 1 выходит за границы табличной части (размер: 1)");
  EXPECT_EQ(ErrorOf("ПОЛУЧИТЬ", {Value(), Value(1.0)}), "передана пустая коллекция");
  EXPECT_EQ(ErrorOf("ПОЛУЧИТЬ", {Value("abc"), Value(1.0)}),
            "первый аргумент не является ни массивом, ни словарем (передан тип: string)");
  EXPECT_EQ(ErrorOf("ПОЛУЧИТЬ", {list}), "функция ПОЛУЧИТЬ ожидает 2 аргумента: коллекцию и индекс/ключ");
}

// With bounds 6 and "1" in that order, 2000 draws must produce exactly 1 through 5. This shows the
// upper bound is excluded and a numeric text is read as a bound. With no arguments the draws must
// be whole numbers in 0..99 and cover more than 80 distinct values.
TEST_F(FunctionTest, RandomDrawsWholeNumbersInItsRange) {
  std::set<double> dice, hundred;
  for (int i = 0; i < 2000; ++i) {
    dice.insert(Call("СЛУЧАЙНОЕ", {Value(6.0), Value("1")})->AsReal());  // bounds in any order
    hundred.insert(Call("СЛУЧАЙНОЕ", {})->AsReal());
  }
  EXPECT_EQ(dice, (std::set<double>{1, 2, 3, 4, 5}));
  EXPECT_GE(*hundred.begin(), 0);
  EXPECT_LE(*hundred.rbegin(), 99);
  EXPECT_GT(hundred.size(), 80u);
  for (double v : hundred) EXPECT_EQ(v, std::trunc(v));
  EXPECT_EQ(Call("СЛУЧАЙНОЕ", {Value("abc")}), Value(0.0));  // both bounds 0
}

// Eight threads each build their own Context over the shared registry and draw 5000 values below
// 10. Any value outside 0..9 is counted atomically, and the count must be zero once all threads
// have joined.
TEST_F(FunctionTest, RandomIsSafeFromManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> outside{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      Context own(std::nullopt, "t", "r", GlobalRegistry());
      auto [random, found] = GlobalRegistry().GetFunction("СЛУЧАЙНОЕ");
      for (int i = 0; i < 5000; ++i) {
        double v = random(own, {Value(10.0)})->AsReal();
        if (v < 0 || v > 9) ++outside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(outside.load(), 0);
}

// Registers a document with two date fields whose defaults are the markers ТЕКУЩАЯ_ДАТА_ВРЕМЯ and
// ТЕКУЩАЯ_ДАТА, one field with a literal default, one with none, and a table part. The created
// record must carry _type, the literal default, an empty text for the field without a default,
// date values matching the regex formats, and no entry for the table part.
TEST_F(FunctionTest, CreateFillsDefaults) {
  ObjectMetadata document;
  document.Name = "Заказ";
  document.Type = object_type::kDocument;
  auto date = Field("Дата", data_type::kDateTime);
  date.Default = Value("ТЕКУЩАЯ_ДАТА_ВРЕМЯ");
  auto day = Field("День", data_type::kDate);
  day.Default = Value("ТЕКУЩАЯ_ДАТА");
  auto status = Field("Статус", data_type::kString);
  status.Default = Value("Новый");
  document.Fields = {date, day, status, Field("Клиент", data_type::kString)};
  document.TableParts.push_back(TablePartMetadata{});
  document.TableParts[0].Name = "Товары";
  ASSERT_TRUE(GlobalRegistry().Register(document));

  auto created = Call("СОЗДАТЬ", {Value("Заказ")});
  ASSERT_TRUE(created);
  const Record& record = created->AsRecord();
  EXPECT_EQ(Get(record, "_type"), Value("Заказ"));
  EXPECT_EQ(Get(record, "Статус"), Value("Новый"));
  EXPECT_EQ(Get(record, "Клиент"), Value(""));
  EXPECT_TRUE(std::regex_match(ToText(Get(record, "Дата")), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
  EXPECT_TRUE(std::regex_match(ToText(Get(record, "День")), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
  EXPECT_FALSE(record.contains("Товары"));
  EXPECT_EQ(ErrorOf("СОЗДАТЬ", {Value("Нет")}), "объект 'Нет' не найден в реестре");
  EXPECT_EQ(ErrorOf("СОЗДАТЬ", {}), "функция СОЗДАТЬ ожидает 1 аргумент: имя объекта");
}

// Each data function gets only wrong arguments, so these checks must run before any storage is
// touched. For ЗАПИСАТЬ the order is argument count, then record type, then presence of _type.
TEST_F(FunctionTest, SaveChecksItsArgumentBeforeWriting) {
  EXPECT_EQ(ErrorOf("ЗАПИСАТЬ", {}), "функция ЗАПИСАТЬ ожидает 1 аргумент: объект");
  EXPECT_EQ(ErrorOf("ЗАПИСАТЬ", {Value("x")}), "аргумент функции ЗАПИСАТЬ должен быть объектом (словарем)");
  EXPECT_EQ(ErrorOf("ЗАПИСАТЬ", {Value(Record{})}), "невозможно сохранить объект: неизвестен тип (отсутствует _type)");
  EXPECT_EQ(ErrorOf("НАЙТИ", {Value("x")}), "функция НАЙТИ ожидает 2 аргумента: тип объекта и строку поиска");
  EXPECT_EQ(ErrorOf("НАЙТИ_ВСЕ", {}), "функция НАЙТИ_ВСЕ ожидает 2 аргумента: тип объекта и строку поиска");
  EXPECT_EQ(ErrorOf("ПРОЧИТАТЬ", {Value("x")}), "функция ПРОЧИТАТЬ ожидает 2 аргумента: тип объекта и ID записи");
  EXPECT_EQ(ErrorOf("ЗАПРОС", {}), "функция ЗАПРОС ожидает 1 аргумент: SQL-строку");
}

// --- HTTP_ЗАПРОС against a server in this process ------------------------------------

class HttpRequestTest : public FunctionTest {
 protected:
  void SetUp() override {
    FunctionTest::SetUp();
    server.Get("/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"a\":1,\"b\":[true,\"x\"]}", "application/json");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\":\"нет\"}", "application/json");
    });
    server.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("привет", "text/plain"); });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("{\"type\":" + JsonString(req.get_header_value("Content-Type")) + ",\"body\":" +
                          JsonString(req.body) + "}",
                      "application/json");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Writes one byte every 100 ms until 20 bytes have gone out, about 2 s in all, then ends the
      // stream.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 20) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sink.write("x", 1);  // each piece within the read time-out, the whole far beyond the limit
        return true;
      });
    });
    server.Get("/deep", [](const httplib::Request&, httplib::Response& res) {
      // 1000 opening brackets then 1000 closing ones, nesting far deeper than the 256 levels the
      // reader accepts.
      res.set_content(std::string(1000, '[') + std::string(1000, ']'), "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    listener = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop makes listen_after_bind return so the listener thread can be joined. A std::thread
  // destroyed while still joinable would terminate the program.
  void TearDown() override {
    server.stop();
    listener.join();
    FunctionTest::TearDown();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // The default limits are 5 s, 5 s, and 1 << 20 = 1048576 bytes. Tests override the second, the
  // response time, and the third, the byte limit, to force time-out and size errors.
  Result<Value> Request(std::vector<Value> args, functions::HttpLimits limits = {std::chrono::seconds(5),
                                                                                 std::chrono::seconds(5), 1 << 20}) {
    return functions::PerformHttpRequest(*context, args, limits);
  }

  httplib::Server server;
  int port = 0;
  std::thread listener;
};

// The method " get ", with spaces and in lower case, is accepted. JSON bodies decode whatever the
// status, so the 404 still returns its error record. Plain text comes back as text, and the empty
// 204 as null; "map[...]" is how ToText prints a record.
TEST_F(HttpRequestTest, DecodesAnswersWhateverTheirStatus) {
  auto json = Call("HTTP_ЗАПРОС", {Value(" get "), Value(Url("/json"))});
  ASSERT_TRUE(json) << json.error().message;
  EXPECT_EQ(ToText(*json), "map[a:1 b:[true x]]");
  EXPECT_EQ(Call("HTTP_ЗАПРОС", {Value("GET"), Value(Url("/missing"))}), Value(Record{{"error", Value("нет")}}));
  EXPECT_EQ(Call("HTTP_ЗАПРОС", {Value("GET"), Value(Url("/text"))}), Value("привет"));
  EXPECT_EQ(Call("HTTP_ЗАПРОС", {Value("GET"), Value(Url("/empty"))}), Value());
}

TEST_F(HttpRequestTest, SendsTheBodyAsJson) {
  auto echoed = Call("HTTP_ЗАПРОС", {Value("post"), Value(Url("/echo")), Value(Record{{"a", Value(1.5)}, {"b", Value("<x>")}})});
  ASSERT_TRUE(echoed) << echoed.error().message;
  EXPECT_EQ(Get(echoed->AsRecord(), "type"), Value("application/json; charset=utf-8"));
  EXPECT_EQ(Get(echoed->AsRecord(), "body"), Value("{\"a\":1.5,\"b\":\"\\u003cx\\u003e\"}"));
}

// Argument count and types are checked first. A non-http scheme and a method containing a space
// are refused before anything is sent, NaN cannot be serialised to JSON, and port 1 on loopback is
// expected to give the connection failure.
TEST_F(HttpRequestTest, RefusesBadArgumentsAndReportsFailures) {
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value("GET")}), "функция HTTP_ЗАПРОС ожидает как минимум 2 аргумента: метод и URL");
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value(1.0), Value("x")}), "первый аргумент (метод) должен быть строкой");
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value("GET"), Value(1.0)}), "второй аргумент (URL) должен быть строкой");
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value("GET"), Value("ftp://host/x")}),
            "ошибка создания HTTP-запроса: некорректный адрес 'ftp://host/x'");
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value("GE T"), Value(Url("/json"))}),
            "ошибка создания HTTP-запроса: недопустимый метод 'GE T'");
  EXPECT_THAT(ErrorOf("HTTP_ЗАПРОС", {Value("POST"), Value(Url("/echo")), Value(std::nan(""))}),
              HasSubstr("ошибка сериализации тела запроса в JSON: "));
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value("GET"), Value("http://127.0.0.1:1/x")}),
            "ошибка выполнения HTTP-запроса: не удалось подключиться к серверу");
}

#ifdef _WIN32
// Built only on Windows: an https address to the local server is refused when the request is
// created.
TEST_F(HttpRequestTest, RefusesHttpsOnWindows) {
  EXPECT_EQ(ErrorOf("HTTP_ЗАПРОС", {Value("GET"), Value("https://127.0.0.1:" + std::to_string(port) + "/json")}),
            "ошибка создания HTTP-запроса: защищённые адреса (https) в версии для Windows не поддерживаются, "
            "используйте http");
}
#endif

// The slow route needs about 2 s, but the 500 ms limit ends the read. The 4096-byte body exceeds
// the 1000-byte limit. The deep JSON is refused at 256 levels even under the default limits.
TEST_F(HttpRequestTest, LimitsTimeAndSize) {
  auto slow = Request({Value("GET"), Value(Url("/slow"))}, {std::chrono::seconds(5), std::chrono::milliseconds(500), 1 << 20});
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().message, "ошибка выполнения HTTP-запроса: ответ не получен за 500 мс");
  auto big = Request({Value("GET"), Value(Url("/big"))}, {std::chrono::seconds(5), std::chrono::seconds(5), 1000});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "ошибка чтения ответа HTTP-запроса: ответ больше допустимых 1000 байт");
  auto deep = Request({Value("GET"), Value(Url("/deep"))});
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "ошибка чтения ответа HTTP-запроса: вложенность JSON глубже 256 уровней");
}

}  // namespace
}  // namespace vorn::test
