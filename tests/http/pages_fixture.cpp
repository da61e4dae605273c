/*
 * Builds the environment the page tests run in, along with the helpers they call. SetUp parses the
 * configuration below into the global registry, writes it as the main script, connects storage and
 * syncs the schema; TearDown disconnects after the web fixture stops. Requests go through Session,
 * which signs each login in once and caches its id in sessions_, so Page, Printed, Html and
 * PostForm share one session per login within a test. Each helper captures stdout around its call
 * so server logging stays out of test output, and Printed returns that output instead of the page.
 */
#include "http/pages_fixture.h"

#include "core/json.h"
#include "dsl/dsl_parser_wrapper.h"
#include "metadata/registry.h"
#include "storage/storage.h"

namespace vorn::test {
namespace {

// Declares the roles, users and objects the page tests rely on. Менеджер's row condition limits
// Заказы to rows matching the current user, Читатель may only read, and Оператор may add Отгрузка
// but only read Склады.
constexpr const char* kConfiguration = R"(
РОЛЬ Менеджер
    ДОСТУП Заказы ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ, ПРОВЕДЕНИЕ, ОТМЕНА
    ДОСТУП Товары ЧТЕНИЕ
    ДОСТУП Склады ЧТЕНИЕ
    ОГРАНИЧЕНИЕ_ДОСТУПА Заказы ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()
КОНЕЦ_РОЛИ

РОЛЬ Читатель
    ДОСТУП Заказы ЧТЕНИЕ
    ДОСТУП Товары ЧТЕНИЕ
    ДОСТУП Склады ЧТЕНИЕ
КОНЕЦ_РОЛИ

РОЛЬ Оператор
    ДОСТУП Заказы ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ
    ДОСТУП Товары ЧТЕНИЕ, ДОБАВЛЕНИЕ
    ДОСТУП Склады ЧТЕНИЕ
    ДОСТУП Отгрузка ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ, ПРОВЕДЕНИЕ
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ admin
    ПОЛНОЕ_ИМЯ 'Администратор'
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ manager
    ПОЛНОЕ_ИМЯ 'Смирнов'
    РОЛЬ Менеджер
    ПАРОЛЬ 'manager-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ reader
    ПОЛНОЕ_ИМЯ 'Читающий'
    РОЛЬ Читатель
    ПАРОЛЬ 'reader-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ operator
    ПОЛНОЕ_ИМЯ 'Оператор'
    РОЛЬ Оператор
    ПАРОЛЬ 'operator-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ СистемныеКонстанты
    ПОЛЕ ОсновнойСклад ВЫБОР Склады
КОНЕЦ

КОЛЛЕКЦИЯ Склады
    ПОЛЕ Наименование СТРОКА
    ТЕКСТОВОЕ_ПОЛЕ Описание СТРОКА
КОНЕЦ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ ЭтоГруппа БУЛЕВО
    ПОЛЕ Категория ВЫБОР Товары
    ПОЛЕ Цена ЧИСЛО
    ПОЛЕ Фото ФАЙЛ
КОНЕЦ

ЖУРНАЛ Остатки
    КОНТРОЛЬ_ОСТАТКОВ ДА
    ИЗМЕРЕНИЕ Склад ВЫБОР Склады
    ИЗМЕРЕНИЕ Товар ВЫБОР Товары
    ИЗМЕРЕНИЕ Документ СТРОКА
    РЕСУРС Количество ЧИСЛО
КОНЕЦ

ЖУРНАЛ Проводки ПО_ПЛАНУ Основной
    ИЗМЕРЕНИЕ Документ СТРОКА
    ИЗМЕРЕНИЕ debit_acc СТРОКА
    ИЗМЕРЕНИЕ credit_acc СТРОКА
    РЕСУРС Сумма ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Заказы
    АВТОНУМЕРАЦИЯ 'З-{0000}' ПОЛЕ Номер
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Дата ДАТАВРЕМЯ
    ПОЛЕ Склад ВЫБОР Склады
    ПОЛЕ Менеджер СТРОКА
    ПОЛЕ Комментарий СТРОКА
    ПОЛЕ Статус СТРОКА
    ПОЛЕ СуммаДокумента ЧИСЛО
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар ВЫБОР Товары ОБЯЗАТЕЛЬНОЕ
        КОЛОНКА Количество ЧИСЛО
    КОНЕЦ
    ШАБЛОН ШаблонЗаказа
    ВВОД_НА_ОСНОВАНИИ Отгрузка, Склады
    ДВИЖЕНИЕ Остатки ПРИХОД ПОЛЯ Склад=Склад, Товар=Товары.Товар, Количество=Товары.Количество
    КНОПКА 'Записать' ЗАПИСАТЬ
    КНОПКА 'Провести' ПРОВЕСТИ
КОНЕЦ

ДОКУМЕНТ Отгрузка
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Дата ДАТАВРЕМЯ
    ПОЛЕ Склад ВЫБОР Склады
    ПОЛЕ Основание ВЫБОР Заказы
    ПОЛЕ Менеджер СТРОКА
    ПОЛЕ Комментарий СТРОКА
    ПОЛЕ Статус СТРОКА
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар ВЫБОР Товары
        КОЛОНКА Количество ЧИСЛО
    КОНЕЦ
    ДВИЖЕНИЕ Остатки РАСХОД ПОЛЯ Склад=Склад, Товар=Товары.Товар, Количество=Товары.Количество
    КНОПКА 'Записать' ЗАПИСАТЬ
    КНОПКА 'Провести' ПРОВЕСТИ
КОНЕЦ

ОТЧЁТ Продажи
    ЗАПРОС "SELECT 1 AS Итог"
    КОЛОНКА Итог ЧИСЛО
КОНЕЦ
)";

// Holds the password of each configured user, which Session uses to sign in; a login missing from
// this map makes at throw.
const std::map<std::string, std::string> kPasswords = {
    {"admin", "admin-pass"}, {"manager", "manager-pass"}, {"reader", "reader-pass"}, {"operator", "operator-pass"}};

}  // namespace

// Counts non-overlapping matches by resuming each search just past the previous match, so 'aa' is
// found twice in 'aaaa', not three times.
int Occurrences(const std::string& text, const std::string& needle) {
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

void PagesTest::SetUp() {
  WebTest::SetUp();
  // The registry is cleared before parsing so objects left by an earlier test cannot survive into
  // this one.
  GlobalRegistry().Clear();
  WriteFile("dsl_scripts/main.vorn", kConfiguration);
  dsl::DslParserWrapper parser(GlobalRegistry());
  testing::internal::CaptureStdout();
  auto parsed = parser.Parse(kConfiguration);
  auto connected = storage::Connect("data/vorn.db");
  auto synced = storage::SyncSchema(GlobalRegistry().GetAll());
  // Capture ends before any ASSERT, because a failing ASSERT returns from SetUp and would
  // otherwise leave stdout captured.
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(parsed);
  ASSERT_TRUE(parser.Errors().empty()) << parser.Errors().front();
  ASSERT_TRUE(connected) << connected.error().message;
  ASSERT_TRUE(synced) << synced.error().message;
}

void PagesTest::TearDown() {
  WebTest::TearDown();
  storage::Disconnect();
}

std::string PagesTest::Session(const std::string& login) {
  // operator[] adds an empty id for a new login, and that empty id marks the login as not yet
  // signed in.
  auto& id = sessions_[login];
  if (id.empty()) {
    testing::internal::CaptureStdout();
    id = SignIn(login, kPasswords.at(login));
    testing::internal::GetCapturedStdout();
  }
  return id;
}

httplib::Result PagesTest::Page(const std::string& path, const std::string& login) {
  auto headers = WithSession(Session(login));
  testing::internal::CaptureStdout();
  auto answer = Client().Get(path, headers);
  testing::internal::GetCapturedStdout();
  return answer;
}

std::string PagesTest::Printed(const std::string& path, const std::string& login) {
  auto headers = WithSession(Session(login));
  testing::internal::CaptureStdout();
  auto answer = Client().Get(path, headers);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(answer && answer->status == 200) << path;
  return printed;
}

std::string PagesTest::Html(const std::string& path, const std::string& login) {
  auto answer = Page(path, login);
  // The body is URL-decoded without turning '+' into spaces, so percent-encoded links compare
  // against plain text in the tests. A failed request yields an empty string.
  return answer ? httplib::detail::decode_url(answer->body, false) : "";
}

Record PagesTest::PostForm(const std::string& path, const std::string& body, const std::string& login) {
  std::string printed;
  return PostForm(path, body, login, printed);
}

Record PagesTest::PostForm(const std::string& path, const std::string& body, const std::string& login,
                           std::string& printed) {
  auto headers = WithSession(Session(login));
  testing::internal::CaptureStdout();
  auto answer = Client().Post(path, headers, body, "application/json");
  printed = testing::internal::GetCapturedStdout();
  // A transport failure, a non-JSON answer and a JSON object come back as differently keyed
  // records, so callers can tell the three cases apart.
  if (!answer) return Record{{"transport", Value(false)}};
  auto parsed = ParseJsonObject(answer->body);
  if (!parsed) return Record{{"status", Value(int64_t{answer->status})}, {"body", Value(answer->body)}};
  return *parsed;
}

// Saves directly through storage, bypassing HTTP and rights checks. A failed save records a test
// failure and returns 0.
int64_t PagesTest::Insert(const std::string& object, Record record) {
  testing::internal::CaptureStdout();
  auto id = storage::Save(object, record);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(id) << id.error().message;
  return id ? *id : 0;
}

Record PagesTest::Read(const std::string& object, int64_t id) {
  auto record = storage::GetByID(object, Value(id));
  // A record that cannot be read comes back as an empty Record.
  return record ? *record : Record{};
}

std::vector<Record> PagesTest::Movements() {
  // Reads every movement of the Остатки register straight from its table, ordered by id.
  auto rows = storage::QueryRaw("SELECT * FROM \"Журнал_Остатки\" ORDER BY id");
  return rows ? *rows : std::vector<Record>{};
}

}  // namespace vorn::test
