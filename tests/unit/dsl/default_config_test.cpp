// The built-in default configuration: the text as it is shipped and what the parser makes
// of it. Everything is checked against the configuration read into a registry of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/embedded.h"
#include "metadata/registry.h"
#include "parse_helpers.h"

namespace vorn::dsl {
namespace {

using test::Count;

// Built once on first call through a function-local static and shared by the plain TESTs and the
// fixture; if main.vorn is not embedded it yields an empty string, which the text test rejects
// with ASSERT_FALSE(empty) and the parser receives as empty input.
const std::string& ConfigText() {
  static const std::string text = [] {
    auto embedded = FindEmbedded(default_config::Files(), "main.vorn");
    return embedded ? std::string(*embedded) : std::string();
  }();
  return text;
}

// Suite-level fixture: SetUpTestSuite parses the text once and every TEST_F reads the same
// registry and output through const accessors, so no test may change them; the plain TESTs above
// do not use it.
class DefaultConfig : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The state is held through static raw pointers because it must outlive single tests; both are
    // created here and freed only in TearDownTestSuite.
    registry_ = new Registry();
    parsed_ = new test::Parsed(test::ParseInto(*registry_, ConfigText()));
  }
  static void TearDownTestSuite() {
    delete parsed_;
    delete registry_;
  }

  // Valid only between SetUpTestSuite and TearDownTestSuite, since both accessors dereference the
  // static pointers without a check.
  static const Registry& registry() { return *registry_; }
  static const test::Parsed& parsed() { return *parsed_; }

  // Returns the object by value; a missing name adds a non-fatal failure and returns whatever Get
  // gave with found set to false, so the test goes on and fails on the later comparisons.
  static ObjectMetadata Object(const std::string& name) {
    auto [object, found] = registry_->Get(name);
    EXPECT_TRUE(found) << name;
    return object;
  }

  // A header field of a registered object; a missing one fails the test and reads as empty.
  static FieldMetadata Field(const std::string& object, const std::string& name) {
    auto owner = Object(object);
    // The pointer points into the local copy owner, so the field is copied out below before owner
    // goes out of scope; returning the pointer itself would leave it dangling.
    auto* field = owner.FindField(name);
    if (field) return *field;
    ADD_FAILURE() << object << "." << name << " is not declared";
    // A default FieldMetadata lets the calling EXPECT fail on empty values instead of
    // dereferencing a null pointer.
    return {};
  }

  // Sorted, so the result does not depend on the order GetAllByType returns.
  static std::vector<std::string> Names(const std::vector<ObjectMetadata>& objects) {
    std::vector<std::string> names;
    for (const auto& object : objects) names.push_back(object.Name);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static Registry* registry_;
  static test::Parsed* parsed_;
};

Registry* DefaultConfig::registry_ = nullptr;
test::Parsed* DefaultConfig::parsed_ = nullptr;

// Keeps declaration order, unlike Names, so comparing its result with an expected list also checks
// the order of the fields.
std::vector<std::string> FieldNames(const std::vector<FieldMetadata>& fields) {
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.Name);
  return names;
}

// Linear search by field name; the returned pointer points into the caller's vector and is valid
// only while that vector lives. The chart test uses it to look up account codes, which are stored
// as field names.
const FieldMetadata* FindIn(const std::vector<FieldMetadata>& fields, const std::string& name) {
  for (const auto& field : fields)
    if (field.Name == name) return &field;
  return nullptr;
}

// Non-list values, such as whatever Get returns for an absent key, yield an empty vector, so a
// missing property compares as an empty list.
std::vector<std::string> Texts(const Value& value) {
  std::vector<std::string> texts;
  if (value.IsList())
    for (const auto& item : value.AsList()) texts.push_back(ToText(item));
  return texts;
}

// --- The text itself ---

TEST(DefaultConfigText, IsUtf8WithCrLfLineEndsAndACommentHeader) {
  // Every check below reads the raw embedded bytes, before any parsing.
  const auto& text = ConfigText();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
  EXPECT_EQ(text[0], '#') << "opens with a comment header";
  // A LF must follow a CR and a CR must precede a LF; ASSERT stops at the first stray byte, so
  // "a\nb" fails once at byte 1 instead of once per line.
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n') {
      ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare line feed at byte " << at;
    }
    if (text[at] == '\r') {
      ASSERT_TRUE(at + 1 < text.size() && text[at + 1] == '\n') << "bare CR at byte " << at;
    }
  }
  // The last line must also be closed with CRLF.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Well-formed UTF-8: every lead byte is followed by the right number of continuation bytes.
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the number of continuation bytes: below 0x80 none, 110xxxxx
    // one, 1110xxxx two, 11110xxx three; anything else, including a stray continuation byte,
    // becomes 99. Example: 0xD0 is 11010000, and 0xD0 >> 5 is 6, so one continuation byte follows.
    size_t extra = byte < 0x80 ? 0 : (byte >> 5) == 0x6 ? 1 : (byte >> 4) == 0xE ? 2 : (byte >> 3) == 0x1E ? 3 : 99;
    ASSERT_NE(extra, 99u) << "invalid lead byte at " << at;
    // A continuation byte has 10 as its top two bits, so shifting it right by 6 must give 2.
    for (size_t k = 1; k <= extra; ++k)
      ASSERT_EQ(static_cast<unsigned char>(text[at + k]) >> 6, 0x2) << "invalid continuation at " << at + k;
    // Skipping the whole sequence keeps continuation bytes from being read again as lead bytes.
    at += extra + 1;
  }
}

TEST(DefaultConfigText, BannersComeInOrderAndHoldTheirDeclarations) {
  const auto& text = ConfigText();
  // Each banner and the first declaration that must follow it before the next banner.
  const std::vector<std::pair<std::string, std::string>> sections = {
      {"#  1. ПОЛЬЗОВАТЕЛИ, РОЛИ И ДОСТУП", "\r\nРОЛЬ "},
      {"#  2. НАСТРОЙКИ", "\r\nНАСТРОЙКИ\r\n"},
      {"#  3. СПРАВОЧНИКИ", "\r\nКОЛЛЕКЦИЯ "},
      {"#  4. ДОКУМЕНТЫ", "\r\nДОКУМЕНТ ТаскСервис"},
      {"#  4.2. Склад", "\r\nДОКУМЕНТ ПриходнаяНакладная"},
      {"#  4.3. Оплаты", "\r\nДОКУМЕНТ ИсходящаяОплата"},
      {"#  4.4. Продажи", "\r\nДОКУМЕНТ СчетНаОплату"},
      {"#  4.5. Зарплата", "\r\nДОКУМЕНТ НачислениеЗарплаты"},
      {"#  5. РЕГИСТРЫ НАКОПЛЕНИЯ", "\r\nЖУРНАЛ ОстаткиТоваров"},
      {"#  6. ПЛАН СЧЕТОВ", "\r\nПЛАН_СЧЕТОВ "},
      {"#  7. БУХГАЛТЕРСКИЙ ЖУРНАЛ", "\r\nЖУРНАЛ БухгалтерскиеПроводки"},
      {"#  8. ОТЧЕТЫ", "\r\nОТЧЁТ "},
      {"#  9. МЕНЮ", "\r\nМЕНЮ "},
      {"#  10. ПЕЧАТНЫЕ ФОРМЫ", "\r\nШАБЛОН "},
  };
  // Because previous starts at 0, the first banner cannot sit at byte 0; the comment header
  // checked above must come before it.
  size_t previous = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    auto banner = text.find(sections[i].first);
    ASSERT_NE(banner, std::string::npos) << sections[i].first;
    EXPECT_GT(banner, previous) << sections[i].first;
    // The window for a section's declaration ends at the next banner, or at the end of the text
    // for the last one; a missing next banner gives npos and is reported by the ASSERT on the next
    // pass.
    auto next = i + 1 < sections.size() ? text.find(sections[i + 1].first) : text.size();
    // Searching from the banner means a matching declaration earlier in the text does not count
    // for this section.
    auto declaration = text.find(sections[i].second, banner);
    EXPECT_LT(declaration, next) << sections[i].second << " under " << sections[i].first;
    previous = banner;
  }
  // Users follow the roles, so that the first "РОЛЬ <name>" in the text is the role itself.
  EXPECT_LT(text.find("\r\nРОЛЬ Менеджер"), text.find("\r\nПОЛЬЗОВАТЕЛЬ "));
}

// --- What the parser makes of it ---

TEST_F(DefaultConfig, ParsesWithoutErrorsOrTopLevelWarnings) {
  // PrintToString lists all errors, not just the first.
  EXPECT_TRUE(parsed().errors.empty()) << ::testing::PrintToString(parsed().errors);
  // The whole output is printed on failure so the warning can be found in context.
  EXPECT_EQ(parsed().out.find("PARSER WARN"), std::string::npos) << parsed().out;
}

TEST_F(DefaultConfig, RegistersExactlyTheDeclaredObjects) {
  // The types add up to 34 objects (7+10+2+1+1+10+1+2), and comparing GetAll with that total
  // catches any object of a type not listed here.
  const std::vector<std::pair<std::string, size_t>> counts = {
      {object_type::kCollection, 7}, {object_type::kDocument, 10},       {object_type::kRegister, 2},
      {object_type::kAccJournal, 1}, {object_type::kChartOfAccounts, 1}, {object_type::kReport, 10},
      {object_type::kSetting, 1},     {object_type::kProcess, 2},
  };
  size_t total = 0;
  for (const auto& [type, count] : counts) {
    EXPECT_EQ(registry().GetAllByType(type).size(), count) << type;
    total += count;
  }
  EXPECT_EQ(registry().GetAll().size(), total) << "nothing else is declared";
  EXPECT_EQ(Object("SystemSettings").Type, object_type::kSetting);
  // The chart stores one field per account, so 13 fields means 13 accounts, which the chart test
  // lists one by one.
  EXPECT_EQ(Object("Хозрасчетный").Fields.size(), 13u);
  EXPECT_EQ(registry().Roles().size(), 3u);
  EXPECT_EQ(registry().Users().size(), 3u);
}

TEST_F(DefaultConfig, PrintsTheSuccessLineOfEveryDeclaration) {
  const auto& out = parsed().out;
  // Totals are summed over every registered object, then matched against the output lines, so each
  // movement and button must be announced once.
  size_t movements = 0, buttons = 0;
  for (const auto& object : registry().GetAll()) {
    movements += object.Movements.size();
    buttons += object.Buttons.size();
  }
  // 18 is the sum of the posting table below: 3+4+1+1+4+3+1+1 rules for the ten documents.
  EXPECT_EQ(movements, 18u);  // the sale posts revenue (goods, services) and the cost of goods
  // 31 buttons: one per collection (7) plus two or three per document (2+3+3+2+2+3+3+2+2+2 = 24).
  EXPECT_EQ(buttons, 31u);
  EXPECT_EQ(Count(out, "Успешно зарегистрирован документ: "), 10);
  EXPECT_EQ(Count(out, "Добавлено движение для документа "), 18);
  // Each movement prints two lines, the "Добавлено движение" line and this one, so both counts
  // equal the movement total.
  EXPECT_EQ(Count(out, "] Движение по "), 18);
  EXPECT_EQ(Count(out, "Зарегистрирована кнопка: "), 31);
  EXPECT_EQ(Count(out, "Успешно зарегистрирована роль '"), 3);
  EXPECT_EQ(Count(out, "Успешно зарегистрирован пользователь '"), 3);
  EXPECT_EQ(out.find("Vorn-"), std::string::npos) << "passwords are never printed";
}

TEST_F(DefaultConfig, SettingsCarryTheirDefaults) {
  auto settings = Object("SystemSettings");
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"НазваниеСистемы", "СТРОКА", "VORN: Универсальный учет"},
      {"ТемаОформления", "СТРОКА", "UniversalLight"},
      {"СтавкаНДФЛ", "ЧИСЛО", "13"},
      {"СтавкаСтраховыхВзносов", "ЧИСЛО", "30"},
  };
  // Fields are compared by index in declaration order, so the size is asserted first to keep the
  // loop inside the vector.
  ASSERT_EQ(settings.Fields.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, type, value] = expected[i];
    EXPECT_EQ(settings.Fields[i].Name, name);
    EXPECT_EQ(settings.Fields[i].Type, type);
    ASSERT_TRUE(settings.Fields[i].Default.has_value()) << name;
    // Defaults are compared through ToText, so the number 13 must read back as "13".
    EXPECT_EQ(ToText(*settings.Fields[i].Default), value);
  }
}

TEST_F(DefaultConfig, RolesGrantTheRightsOfTheirJob) {
  using Access = std::map<std::string, std::vector<std::string>>;
  const std::vector<std::string> read = {"ЧТЕНИЕ"};
  const std::vector<std::string> readAddPost = {"ЧТЕНИЕ", "ДОБАВЛЕНИЕ", "ПРОВЕДЕНИЕ"};
  const std::vector<std::string> full = {"ПОЛНЫЙ"};
  Access manager = {
      {"Организации", read},
      {"Сотрудники", read},
      {"Склады", read},
      {"Товары", read},
      {"Контрагенты", {"ЧТЕНИЕ", "ДОБАВЛЕНИЕ", "ИЗМЕНЕНИЕ"}},
      {"СчетНаОплату", {"ЧТЕНИЕ", "ДОБАВЛЕНИЕ", "ИЗМЕНЕНИЕ", "ПРОВЕДЕНИЕ"}},
      {"АктВыполненныхРабот", {"ЧТЕНИЕ", "ДОБАВЛЕНИЕ", "ИЗМЕНЕНИЕ", "ПРОВЕДЕНИЕ"}},
      {"ВходящаяОплата", readAddPost},
  };
  Access accountant = {
      {"Организации", read},
      {"Контрагенты", read},
      {"Склады", read},
      {"Товары", read},
      {"Сотрудники", {"ЧТЕНИЕ", "ИЗМЕНЕНИЕ"}},
      {"ШтатноеРасписание", {"ЧТЕНИЕ", "ИЗМЕНЕНИЕ"}},
      {"СчетНаОплату", read},
      {"АктВыполненныхРабот", read},
      {"ПриходнаяНакладная", readAddPost},
      {"РасходнаяНакладная", readAddPost},
      {"ИсходящаяОплата", readAddPost},
      {"ВходящаяОплата", readAddPost},
      {"НачислениеЗарплаты", readAddPost},
      {"ВыплатаЗарплаты", readAddPost},
      {"УдержанияНДФЛ", readAddPost},
      {"БухгалтерскиеПроводки", full},
      {"Хозрасчетный", full},
  };
  // The administrator: every collection but the constants, every document but the tasks,
  // both registers, the journal and the chart of accounts.
  Access admin;
  for (const auto& object : registry().GetAll()) {
    // The administrator's expected access is derived from the registry: 6 collections (7 less
    // СистемныеКонстанты), 9 documents (10 less ТаскСервис), 2 registers, 1 journal and 1 chart,
    // which gives the 19 checked below.
    bool listed = (object.Type == object_type::kCollection && object.Name != "СистемныеКонстанты") ||
                  (object.Type == object_type::kDocument && object.Name != "ТаскСервис") ||
                  object.Type == object_type::kRegister || object.Type == object_type::kAccJournal ||
                  object.Type == object_type::kChartOfAccounts;
    if (listed) admin[object.Name] = full;
  }
  EXPECT_EQ(admin.size(), 19u);

  const std::vector<std::pair<std::string, Access>> roles = {
      {"Администратор", admin}, {"Менеджер", manager}, {"Бухгалтер", accountant}};
  // Each role must match its expected map exactly, and each object it names must be registered.
  for (const auto& [name, access] : roles) {
    auto role = registry().GetRole(name);
    ASSERT_TRUE(role) << name;
    EXPECT_EQ(role->Access, access) << name;
    for (const auto& [object, rights] : role->Access) EXPECT_TRUE(registry().Find(object) != nullptr) << object;
  }
  // Row filters are read from the text of the role block at request time.
  const auto& text = ConfigText();
  // The block runs from the role header to its КОНЕЦ_РОЛИ, so filters declared under another role
  // do not count; the lines must match exactly, including CRLF and the four-space indent.
  auto block = text.substr(text.find("РОЛЬ Менеджер"));
  block = block.substr(0, block.find("КОНЕЦ_РОЛИ"));
  EXPECT_NE(block.find("\r\n    ОГРАНИЧЕНИЕ_ДОСТУПА СчетНаОплату ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\r\n"),
            std::string::npos);
  EXPECT_NE(block.find("\r\n    ОГРАНИЧЕНИЕ_ДОСТУПА АктВыполненныхРабот ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\r\n"),
            std::string::npos);
}

TEST_F(DefaultConfig, DeclaresOneUserPerRoleWithAPassword) {
  const std::map<std::string, std::string> expected = {
      {"admin", "Администратор"}, {"manager", "Менеджер"}, {"buh", "Бухгалтер"}};
  for (const auto& [login, role] : expected) {
    auto [user, found] = registry().GetUser(login);
    ASSERT_TRUE(found) << login;
    EXPECT_EQ(user.Role, role);
    EXPECT_FALSE(user.FullName.empty()) << login;
    // size() counts bytes, so a Cyrillic character counts as two toward the twelve.
    EXPECT_GE(user.Password.size(), 12u) << login;
    // The login may not appear as a substring of the password.
    EXPECT_EQ(user.Password.find(login), std::string::npos) << "password of " << login << " contains the login";
  }
}

TEST_F(DefaultConfig, CollectionsHaveTheirFieldsAndASaveButton) {
  // Field names are listed in declaration order, as FieldNames returns them.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"СистемныеКонстанты", {"ОсновнаяОрганизация", "ОсновнойСклад", "Логотип", "Печать"}},
      {"Организации", {"Наименование", "ИНН", "КПП", "ЮридическийАдрес", "Банк", "РасчетныйСчет"}},
      {"Контрагенты", {"Наименование", "ИНН", "КПП", "Телефон", "Email", "ЮридическийАдрес", "Тип"}},
      {"Сотрудники", {"Наименование", "Должность", "Телефон", "Email", "Организация", "ИНН", "СНИЛС"}},
      {"ШтатноеРасписание", {"Сотрудник", "Должность", "Оклад", "Ставка", "ДатаНазначения", "ДатаУвольнения"}},
      {"Склады", {"Наименование", "Адрес", "Организация"}},
      {"Товары",
       {"Наименование", "ЭтоГруппа", "Категория", "ЭтоУслуга", "Артикул", "ЦенаЗакупки", "ЦенаПродажи",
        "ЕдиницаИзмерения"}},
  };
  // Only the number of collections is compared here; the loop below checks each one by name.
  EXPECT_EQ(Names(registry().GetAllByType(object_type::kCollection)).size(), expected.size());
  for (const auto& [name, fields] : expected) {
    auto collection = Object(name);
    EXPECT_EQ(collection.Type, object_type::kCollection) << name;
    EXPECT_EQ(FieldNames(collection.Fields), fields) << name;
    ASSERT_EQ(collection.Buttons.size(), 1u) << name;
    EXPECT_EQ(collection.Buttons[0].Label, "Записать");
    EXPECT_EQ(collection.Buttons[0].Action, "SAVE");
    // Only collections that declare Наименование must make it required; those without it, such as
    // ШтатноеРасписание, skip the check.
    if (auto* title = collection.FindField("Наименование")) {
      EXPECT_TRUE(title->Required) << name;
    }
  }
  auto goods = Object("Товары");
  EXPECT_EQ(goods.NumberingTemplate, "ТОВ-{00000}");
  EXPECT_EQ(goods.NumberingField, "Артикул");
  EXPECT_EQ(Field("Товары", "Категория").RefTo, "Товары") << "the hierarchy refers to itself";
  EXPECT_EQ(Field("Товары", "ЭтоГруппа").Type, "БУЛЕВО");
  // value_or(Value()) turns a missing default into an empty value that fails the comparison,
  // instead of throwing on an empty optional.
  EXPECT_EQ(ToText(Field("Товары", "ЭтоУслуга").Default.value_or(Value())), "0");
  EXPECT_EQ(ToText(Field("Товары", "ЕдиницаИзмерения").Default.value_or(Value())), "шт");
  EXPECT_EQ(ToText(Field("Контрагенты", "Тип").Default.value_or(Value())), "Покупатель");
  EXPECT_EQ(ToText(Field("ШтатноеРасписание", "Ставка").Default.value_or(Value())), "1");
  EXPECT_TRUE(Field("ШтатноеРасписание", "Сотрудник").Required);
  EXPECT_EQ(Field("СистемныеКонстанты", "Логотип").Type, "ФАЙЛ");
}

TEST_F(DefaultConfig, EveryReferenceNamesADeclaredObject) {
  for (const auto& object : registry().GetAll()) {
    auto check = [&](const FieldMetadata& field, const std::string& where) {
      // A kRef field must name its target; a subconto field may leave RefTo empty, as chart
      // accounts without analytics do, but any target that is named must be registered.
      if (field.Type == data_type::kRef || field.IsSubconto) {
        EXPECT_FALSE(field.RefTo.empty() && field.Type == data_type::kRef) << where;
        if (!field.RefTo.empty()) {
          EXPECT_TRUE(registry().Find(field.RefTo) != nullptr) << where << " -> " << field.RefTo;
        }
      }
    };
    // Reports are skipped before any of their fields reach the check.
    if (object.Type == object_type::kReport) continue;  // report columns carry no references
    for (const auto& field : object.Fields) check(field, object.Name + "." + field.Name);
    for (const auto& part : object.TableParts)
      for (const auto& column : part.Columns) check(column, object.Name + "." + part.Name + "." + column.Name);
  }
}

// One row per document: an empty numbering or printTemplate means none is expected, and each
// button is written as "label|action".
struct DocumentCase {
  std::string name;
  std::string numbering;
  std::vector<std::string> tableParts;
  std::string printTemplate;
  std::vector<std::string> buttons;  // "label|action"
};

TEST_F(DefaultConfig, DocumentsHaveNumberingTablePartsButtonsAndPrintForms) {
  // The two button sets shared by most documents; the third button closes the form without saving.
  const std::vector<std::string> saveAndPost = {"Записать|SAVE", "Провести и закрыть|POST"};
  const std::vector<std::string> saveAndPostAndClose = {"Записать|SAVE", "Провести и закрыть|POST", "Отмена|CLOSE"};
  const std::vector<DocumentCase> cases = {
      {"ТаскСервис", "", {"СписокТасков"}, "", {"Записать|SAVE", "Отмена|CLOSE"}},
      {"ПриходнаяНакладная",
       "ПРИХ-{YYYY}-{0000}",
       {"Товары", "Услуги"},
       "ШаблонПриходнаяНакладная",
       saveAndPostAndClose},
      {"РасходнаяНакладная",
       "РАСХ-{YYYY}-{0000}",
       {"Товары", "Услуги"},
       "ШаблонРасходнаяНакладная",
       saveAndPostAndClose},
      {"ИсходящаяОплата", "ИСХ-{YYYY}-{0000}", {}, "", saveAndPost},
      {"ВходящаяОплата", "ВХОД-{YYYY}-{0000}", {}, "", saveAndPost},
      {"СчетНаОплату", "СЧ-{YYYY}-{0000}", {"Товары", "Услуги"}, "ШаблонСчетНаОплату", saveAndPostAndClose},
      {"АктВыполненныхРабот",
       "АКТ-{YYYY}-{0000}",
       {"Товары", "Услуги"},
       "ШаблонАктВыполненныхРабот",
       saveAndPostAndClose},
      {"НачислениеЗарплаты", "НАЧ-{YYYY}-{0000}", {"СотрудникиНачисления"}, "", saveAndPost},
      {"ВыплатаЗарплаты", "ВЫПЛ-{YYYY}-{0000}", {}, "", saveAndPost},
      {"УдержанияНДФЛ", "НДФЛ-{YYYY}-{0000}", {}, "", saveAndPost},
  };
  // Comparing the count with the cases means an extra document, not only a missing one, fails.
  EXPECT_EQ(registry().GetAllByType(object_type::kDocument).size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Object(c.name);
    EXPECT_EQ(doc.Type, object_type::kDocument);
    EXPECT_EQ(doc.NumberingTemplate, c.numbering);
    std::vector<std::string> parts;
    for (const auto& part : doc.TableParts) parts.push_back(part.Name);
    EXPECT_EQ(parts, c.tableParts);
    // For a document without a print form, ToText of the absent property is expected to read
    // "<nil>".
    EXPECT_EQ(ToText(Get(doc.Properties, "print_template")), c.printTemplate.empty() ? "<nil>" : c.printTemplate);
    std::vector<std::string> buttons;
    for (const auto& button : doc.Buttons) buttons.push_back(button.Label + "|" + button.Action);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_FALSE(doc.Layout.empty());

    // The Дата default is checked for every document, ТаскСервис included, before the branch
    // below.
    EXPECT_EQ(ToText(Field(c.name, "Дата").Default.value_or(Value())), "ТЕКУЩАЯ_ДАТА_ВРЕМЯ");
    // ТаскСервис has no numbering and no Организация, so after its own checks it skips the rest of
    // the loop body.
    if (c.name == "ТаскСервис") {
      EXPECT_NE(doc.FindField("Наименование"), nullptr);
      EXPECT_TRUE(Field(c.name, "Таск").IsTextarea);
      ASSERT_EQ(doc.TableParts.size(), 1u);
      auto& tasks = doc.TableParts[0];
      EXPECT_EQ(FieldNames(tasks.Columns),
                (std::vector<std::string>{"Исполнитель", "Задача", "Картинка", "СтатусЗадачи", "ДатаДедлайн"}));
      // The size is asserted before columns 1 to 3 are read by index.
      ASSERT_EQ(tasks.Columns.size(), 5u);
      EXPECT_TRUE(tasks.Columns[1].IsTextarea);
      EXPECT_EQ(tasks.Columns[2].Type, "ФАЙЛ");
      EXPECT_EQ(ToText(tasks.Columns[3].Default.value_or(Value())), "Новая");
      continue;
    }
    EXPECT_EQ(doc.NumberingField, "Номер");
    ASSERT_NE(doc.FindField("Номер"), nullptr);
    EXPECT_EQ(Field(c.name, "Организация").RefTo, "Организации");
    EXPECT_TRUE(Field(c.name, "Организация").Required);
    for (const auto& part : doc.TableParts) {
      if (part.Name != "Товары" && part.Name != "Услуги") continue;
      // Goods that leave the stock carry their cost, computed on save.
      const bool at_cost = part.Name == "Товары" && (c.name == std::string("РасходнаяНакладная") ||
                                                     c.name == std::string("АктВыполненныхРабот"));
      std::vector<std::string> columns{part.Name == "Товары" ? "Товар" : "Услуга", "Количество", "Цена", "Сумма"};
      if (at_cost) columns.push_back("Себестоимость");
      EXPECT_EQ(FieldNames(part.Columns), columns);
      if (!part.Columns.empty()) {
        // Both the Товар and the Услуга column must point to the Товары collection.
        EXPECT_EQ(part.Columns[0].RefTo, "Товары");
      }
    }
    // Table parts stand at the top of the layout, where the form draws them as tables.
    for (const auto& part : doc.TableParts) {
      // Only elements in the top level of Layout are searched, not nested ones; for the Услуги
      // part the ID must be "table_Услуги".
      bool topLevel = std::any_of(doc.Layout.begin(), doc.Layout.end(), [&](const UIElement& e) {
        return e.Type == "TABLE" && e.ID == "table_" + part.Name;
      });
      EXPECT_TRUE(topLevel) << part.Name;
    }
  }
  // Header fields named by the sample model.
  const std::map<std::string, std::vector<std::string>> headers = {
      {"ПриходнаяНакладная", {"Склад", "Контрагент", "СуммаДокумента", "Статус"}},
      {"РасходнаяНакладная", {"Склад", "Контрагент", "Основание", "СуммаДокумента", "Статус"}},
      {"ИсходящаяОплата", {"Контрагент", "Сумма", "Основание", "Назначение", "ТипОплаты"}},
      {"ВходящаяОплата", {"Контрагент", "Сумма", "Основание", "ТипОплаты"}},
      {"СчетНаОплату", {"Контрагент", "Менеджер", "Склад", "СуммаДокумента", "Статус"}},
      {"АктВыполненныхРабот", {"Контрагент", "Основание", "Склад", "Менеджер", "СуммаДокумента", "Статус"}},
      {"НачислениеЗарплаты", {"МесяцНачисления", "СуммаИтого", "Статус"}},
      {"ВыплатаЗарплаты", {"Сотрудник", "Сумма", "МесяцЗа", "ТипВыплаты"}},
      {"УдержанияНДФЛ", {"Сумма", "МесяцЗа"}},
  };
  // Header fields are checked only for presence, so their order is free.
  for (const auto& [name, fields] : headers)
    for (const auto& field : fields) EXPECT_NE(Object(name).FindField(field), nullptr) << name << "." << field;
  EXPECT_EQ(Field("РасходнаяНакладная", "Основание").RefTo, "СчетНаОплату");
  EXPECT_EQ(Field("ИсходящаяОплата", "Основание").RefTo, "ПриходнаяНакладная");
  EXPECT_EQ(Field("ВходящаяОплата", "Основание").RefTo, "СчетНаОплату");
  EXPECT_EQ(Field("АктВыполненныхРабот", "Основание").RefTo, "СчетНаОплату");
  EXPECT_EQ(Field("СчетНаОплату", "Менеджер").RefTo, "Сотрудники");
  EXPECT_TRUE(Field("АктВыполненныхРабот", "Склад").Required);
  EXPECT_FALSE(Field("СчетНаОплату", "Склад").Required);
  // The document is kept in a named variable because FindTablePart returns a pointer into it, and
  // a temporary would be destroyed before the pointer is used.
  auto payrollDocument = Object("НачислениеЗарплаты");
  auto payroll = payrollDocument.FindTablePart("СотрудникиНачисления");
  ASSERT_NE(payroll, nullptr);
  EXPECT_EQ(FieldNames(payroll->Columns),
            (std::vector<std::string>{"Сотрудник", "Оклад", "Премия", "Итого", "НДФЛ", "КВыплате"}));
}

TEST_F(DefaultConfig, DocumentsOfferTheirBasedOnTargets) {
  // The target lists are compared in order.
  EXPECT_EQ(Texts(Get(Object("ПриходнаяНакладная").Properties, "based_on_targets")),
            (std::vector<std::string>{"ИсходящаяОплата"}));
  EXPECT_EQ(Texts(Get(Object("СчетНаОплату").Properties, "based_on_targets")),
            (std::vector<std::string>{"РасходнаяНакладная", "АктВыполненныхРабот", "ВходящаяОплата"}));
  // All other documents must not carry the property at all, not even as an empty list.
  for (const auto& doc : registry().GetAllByType(object_type::kDocument))
    if (doc.Name != "ПриходнаяНакладная" && doc.Name != "СчетНаОплату") {
      EXPECT_FALSE(doc.Properties.count("based_on_targets")) << doc.Name;
    }
}

// Triggers are returned in rule order, so callers compare against that order.
std::vector<std::string> Triggers(const ObjectMetadata& object, const std::string& event) {
  std::vector<std::string> triggers;
  for (const auto& rule : object.Rules)
    if (rule.Event == event) triggers.push_back(rule.Trigger);
  return triggers;
}

// Returns the first rule for the event, or null; the pointer points into object.Rules, so the
// object must outlive it.
const LogicRule* FindRule(const ObjectMetadata& object, const std::string& event) {
  for (const auto& rule : object.Rules)
    if (rule.Event == event) return &rule;
  return nullptr;
}

TEST_F(DefaultConfig, DocumentLogicRecalculatesRowsAndTotals) {
  // The six change handlers must appear in exactly this order.
  const std::vector<std::string> lineTriggers = {"Товары.Товар",  "Товары.Количество", "Товары.Цена",
                                                 "Услуги.Услуга", "Услуги.Количество", "Услуги.Цена"};
  // A purchase takes the purchase price, every sales document the sale price; for
  // ПриходнаяНакладная the expected formula is "Товары.Товар.ЦенаЗакупки".
  const std::map<std::string, std::string> priceOf = {{"ПриходнаяНакладная", "ЦенаЗакупки"},
                                                      {"РасходнаяНакладная", "ЦенаПродажи"},
                                                      {"СчетНаОплату", "ЦенаПродажи"},
                                                      {"АктВыполненныхРабот", "ЦенаПродажи"}};
  for (const auto& [name, price] : priceOf) {
    SCOPED_TRACE(name);
    auto doc = Object(name);
    EXPECT_EQ(Triggers(doc, "ПРИ_ИЗМЕНЕНИИ"), lineTriggers);
    // Only the Товары.Товар and Услуги.Количество handlers are checked in detail; the others are
    // covered by the trigger list above.
    for (const auto& rule : doc.Rules) {
      if (rule.Trigger == "Товары.Товар") {
        ASSERT_EQ(rule.Actions.size(), 1u);
        EXPECT_EQ(rule.Actions[0].Type, "ВЫЧИСЛИТЬ");
        EXPECT_EQ(rule.Actions[0].Target, "Товары.Цена");
        EXPECT_EQ(rule.Actions[0].Formula, "Товары.Товар." + price);
      }
      if (rule.Trigger == "Услуги.Количество") {
        ASSERT_EQ(rule.Actions.size(), 1u);
        EXPECT_EQ(rule.Actions[0].Target, "Услуги.Сумма");
        EXPECT_EQ(rule.Actions[0].Formula, "Услуги.Цена * Услуги.Количество");
      }
    }
    auto* onSave = FindRule(doc, "ПРИ_СОХРАНЕНИИ");
    ASSERT_NE(onSave, nullptr);
    const bool at_cost = doc.Name == "РасходнаяНакладная" || doc.Name == "АктВыполненныхРабот";
    // Documents that write goods off at cost have five save actions, the others three; the fifth
    // is a ЦИКЛ over the goods rows whose body calls the СебестоимостьСписания process.
    ASSERT_EQ(onSave->Actions.size(), at_cost ? 5u : 3u);
    if (at_cost) {
      // Each goods row takes its cost from the stock balance, computed by one procedure.
      EXPECT_EQ(onSave->Actions[4].Type, "ЦИКЛ");
      EXPECT_EQ(onSave->Actions[4].Target, "data.Товары");
      EXPECT_NE(onSave->Actions[4].Literal.find("СебестоимостьСписания"), std::string::npos);
      EXPECT_EQ(Object("СебестоимостьСписания").Type, object_type::kProcess);
    }
    // Actions 0 and 2 fix the totals chain: ИтогоТовары sums the Сумма column, and СуммаДокумента
    // adds the two totals; the expected formulas put a space between every token.
    EXPECT_EQ(onSave->Actions[0].Target, "data.ИтогоТовары");
    EXPECT_EQ(onSave->Actions[0].Formula, "СУММА ( data.Товары , Сумма )");
    EXPECT_EQ(onSave->Actions[2].Target, "data.СуммаДокумента");
    EXPECT_EQ(onSave->Actions[2].Formula, "data.ИтогоТовары + data.ИтогоУслуги");
    EXPECT_NE(FindRule(doc, "ON_CREATE"), nullptr);
  }
  // On creation, the sales documents must also set the manager as their third action.
  for (const auto& name : {"СчетНаОплату", "АктВыполненныхРабот"}) {
    auto doc = Object(name);
    auto* onCreate = FindRule(doc, "ON_CREATE");
    ASSERT_NE(onCreate, nullptr);
    ASSERT_EQ(onCreate->Actions.size(), 3u);
    EXPECT_EQ(onCreate->Actions[2].Target, "data.Менеджер");
  }

  auto payroll = Object("НачислениеЗарплаты");
  EXPECT_EQ(Triggers(payroll, "ПРИ_ИЗМЕНЕНИИ"),
            (std::vector<std::string>{"СотрудникиНачисления.Оклад", "СотрудникиНачисления.Премия"}));
  for (const auto& rule : payroll.Rules) {
    if (rule.Event != "ПРИ_ИЗМЕНЕНИИ") continue;
    ASSERT_EQ(rule.Actions.size(), 3u);
    // Example: Оклад 50000 and Премия 10000 give Итого 60000; at the default СтавкаНДФЛ of 13 that
    // is 7800 НДФЛ, leaving 52200 КВыплате.
    EXPECT_EQ(rule.Actions[0].Formula, "СотрудникиНачисления.Оклад + СотрудникиНачисления.Премия");
    EXPECT_EQ(rule.Actions[1].Formula, "СотрудникиНачисления.Итого * Настройки.СтавкаНДФЛ / 100");
    EXPECT_EQ(rule.Actions[2].Formula, "СотрудникиНачисления.Итого - СотрудникиНачисления.НДФЛ");
  }
  // The rule is asserted to exist before the next line dereferences it.
  ASSERT_NE(FindRule(payroll, "ПРИ_СОХРАНЕНИИ"), nullptr);
  EXPECT_EQ(FindRule(payroll, "ПРИ_СОХРАНЕНИИ")->Actions[0].Formula, "СУММА ( data.СотрудникиНачисления , КВыплате )");
}

TEST_F(DefaultConfig, PaymentsTakeTheAmountFromTheBasisAndKeepTheirPostingRule) {
  for (const auto& [name, basis] : std::vector<std::pair<std::string, std::string>>{
           {"ИсходящаяОплата", "ПриходнаяНакладная"}, {"ВходящаяОплата", "СчетНаОплату"}}) {
    SCOPED_TRACE(name);
    auto doc = Object(name);
    auto* onCreate = FindRule(doc, "ON_CREATE");
    ASSERT_NE(onCreate, nullptr);
    // Two creation actions: set the organization, then a ЕСЛИ guarded by the basis reference,
    // whose body reads the basis document and takes its СуммаДокумента.
    ASSERT_EQ(onCreate->Actions.size(), 2u);
    EXPECT_EQ(onCreate->Actions[0].Target, "data.Организация");
    const auto& condition = onCreate->Actions[1];
    EXPECT_EQ(condition.Type, "ЕСЛИ");
    EXPECT_EQ(condition.Formula, "data . Основание > 0");
    EXPECT_NE(condition.Literal.find("ПРОЧИТАТЬ ( " + basis + " , data.Основание )"), std::string::npos)
        << condition.Literal;
    EXPECT_NE(condition.Literal.find("ДокОснование.СуммаДокумента"), std::string::npos);
    // The conditional handler must not absorb the posting rule declared after it.
    EXPECT_EQ(doc.Movements.size(), 1u);
  }
}

// One posting rule: debit and credit stay empty for register movements, and tablePart stays empty
// when the document's header fields are posted.
struct MovementCase {
  std::string document;
  std::string journal;
  std::string type;
  std::string debit;
  std::string credit;
  std::string tablePart;
  std::map<std::string, std::string> mappings;
};

TEST_F(DefaultConfig, PostingRulesFollowThePostingTable) {
  const std::map<std::string, std::string> stock = {{"Организация", "Организация"},
                                                    {"Склад", "Склад"},
                                                    {"Товар", "Товары.Товар"},
                                                    {"Количество", "Товары.Количество"},
                                                    {"Сумма", "Товары.Сумма"}};
  std::map<std::string, std::string> stockAtCost = stock;
  // The cost variant values outgoing stock at Себестоимость instead of the sale amount.
  stockAtCost["Сумма"] = "Товары.Себестоимость";
  const std::string P = "ПРОВОДКА";
  const std::string J = "БухгалтерскиеПроводки";
  const std::vector<MovementCase> cases = {
      {"ПриходнаяНакладная", "ОстаткиТоваров", "ПРИХОД", "", "", "Товары", stock},
      {"ПриходнаяНакладная",
       J,
       P,
       "41",
       "60",
       "Товары",
       {{"Сумма", "Товары.Сумма"}, {"СубконтоДт1", "Товары.Товар"}, {"СубконтоКт1", "Контрагент"}, {"Номер", "Номер"}}},
      {"ПриходнаяНакладная",
       J,
       P,
       "26",
       "60",
       "Услуги",
       {{"Сумма", "Услуги.Сумма"},
        {"СубконтоДт1", "Услуги.Услуга"},
        {"СубконтоКт1", "Контрагент"},
        {"Номер", "Номер"}}},
      // A sale: the stock leaves at cost; revenue is owed by the buyer (62/90) and the cost
      // of the goods sold is written off (90/41).
      {"РасходнаяНакладная", "ОстаткиТоваров", "РАСХОД", "", "", "Товары", stockAtCost},
      {"РасходнаяНакладная",
       J,
       P,
       "62",
       "90",
       "Товары",
       {{"Сумма", "Товары.Сумма"},
        {"СубконтоДт1", "Контрагент"},
        {"СубконтоКт1", "Товары.Товар"},
        {"СубконтоКт2", "Склад"},
        {"ДокументОснование", "Основание"},
        {"Номер", "Номер"}}},
      {"РасходнаяНакладная",
       J,
       P,
       "62",
       "90",
       "Услуги",
       {{"Сумма", "Услуги.Сумма"},
        {"СубконтоДт1", "Контрагент"},
        {"СубконтоКт1", "Услуги.Услуга"},
        {"ДокументОснование", "Основание"},
        {"Номер", "Номер"}}},
      {"РасходнаяНакладная",
       J,
       P,
       "90",
       "41",
       "Товары",
       {{"Сумма", "Товары.Себестоимость"},
        {"СубконтоДт1", "Товары.Товар"},
        {"СубконтоКт1", "Товары.Товар"},
        {"СубконтоКт2", "Склад"},
        {"ДокументОснование", "Основание"},
        {"Номер", "Номер"}}},
      {"ИсходящаяОплата",
       J,
       P,
       "60",
       "51",
       "",
       {{"Сумма", "Сумма"}, {"СубконтоДт1", "Контрагент"}, {"ДокументОснование", "Основание"}, {"Номер", "Номер"}}},
      {"ВходящаяОплата",
       J,
       P,
       "51",
       "62",
       "",
       {{"Сумма", "Сумма"}, {"СубконтоКт1", "Контрагент"}, {"ДокументОснование", "Основание"}, {"Номер", "Номер"}}},
      {"АктВыполненныхРабот", "ОстаткиТоваров", "РАСХОД", "", "", "Товары", stockAtCost},
      {"АктВыполненныхРабот",
       J,
       P,
       "62",
       "90",
       "Товары",
       {{"Сумма", "Товары.Сумма"},
        {"СубконтоДт1", "Контрагент"},
        {"СубконтоКт1", "Товары.Товар"},
        {"СубконтоКт2", "Склад"},
        {"ДокументОснование", "Основание"},
        {"Номер", "Номер"}}},
      {"АктВыполненныхРабот",
       J,
       P,
       "62",
       "90",
       "Услуги",
       {{"Сумма", "Услуги.Сумма"},
        {"СубконтоДт1", "Контрагент"},
        {"СубконтоКт1", "Услуги.Услуга"},
        {"ДокументОснование", "Основание"},
        {"Номер", "Номер"}}},
      {"АктВыполненныхРабот",
       J,
       P,
       "90",
       "41",
       "Товары",
       {{"Сумма", "Товары.Себестоимость"},
        {"СубконтоДт1", "Товары.Товар"},
        {"СубконтоКт1", "Товары.Товар"},
        {"СубконтоКт2", "Склад"},
        {"ДокументОснование", "Основание"},
        {"Номер", "Номер"}}},
      {"НачислениеЗарплаты",
       "НачисленияСотрудникам",
       "ПРИХОД",
       "",
       "",
       "СотрудникиНачисления",
       {{"Организация", "Организация"},
        {"Сотрудник", "СотрудникиНачисления.Сотрудник"},
        {"СуммаНачислено", "СотрудникиНачисления.Итого"},
        {"СуммаНДФЛ", "СотрудникиНачисления.НДФЛ"},
        {"СуммаКВыплате", "СотрудникиНачисления.КВыплате"},
        {"Номер", "Номер"}}},
      {"НачислениеЗарплаты",
       J,
       P,
       "26",
       "70",
       "СотрудникиНачисления",
       {{"Сумма", "СотрудникиНачисления.Итого"},
        {"СубконтоДт1", "СотрудникиНачисления.Сотрудник"},
        {"Номер", "Номер"}}},
      {"НачислениеЗарплаты",
       J,
       P,
       "70",
       "68",
       "СотрудникиНачисления",
       {{"Сумма", "СотрудникиНачисления.НДФЛ"}, {"СубконтоДт1", "СотрудникиНачисления.Сотрудник"}, {"Номер", "Номер"}}},
      {"ВыплатаЗарплаты", J, P, "70", "51", "", {{"Сумма", "Сумма"}, {"СубконтоДт1", "Сотрудник"}, {"Номер", "Номер"}}},
      {"УдержанияНДФЛ", J, P, "68", "51", "", {{"Сумма", "Сумма"}, {"Номер", "Номер"}}},
  };
  std::map<std::string, size_t> seen;
  for (const auto& c : cases) {
    auto doc = Object(c.document);
    // The rules of a document are matched in declaration order: its first case takes index 0, the
    // next index 1, and so on.
    size_t index = seen[c.document]++;
    // Asserted so that a case beyond the declared movements fails before indexing past the vector.
    ASSERT_LT(index, doc.Movements.size()) << c.document;
    const auto& m = doc.Movements[index];
    SCOPED_TRACE(c.document + " #" + std::to_string(index));
    EXPECT_EQ(m.JournalName, c.journal);
    EXPECT_EQ(m.Type, c.type);
    EXPECT_EQ(m.DebitAccount, c.debit);
    EXPECT_EQ(m.CreditAccount, c.credit);
    EXPECT_EQ(m.TablePart, c.tablePart);
    ASSERT_TRUE(m.Mappings.has_value());
    EXPECT_EQ(*m.Mappings, c.mappings);
    // Every mapped column exists in the journal.
    auto journal = Object(c.journal);
    // Each mapped column must be a field of the target journal or register.
    for (const auto& [column, source] : *m.Mappings) EXPECT_NE(journal.FindField(column), nullptr) << column;
  }
  // The reverse check: each document has exactly as many movements as cases; seen[] yields 0 for a
  // document with no cases, so ТаскСервис must declare none.
  for (const auto& doc : registry().GetAllByType(object_type::kDocument))
    EXPECT_EQ(doc.Movements.size(), seen[doc.Name]) << doc.Name;
  // The stock balance is checked per mapped dimension, so stock rules map no document number.
  for (const auto& c : cases)
    if (c.journal == "ОстаткиТоваров") {
      EXPECT_FALSE(c.mappings.count("Номер"));
    }
}

TEST_F(DefaultConfig, RegistersAndJournalHaveTheirColumns) {
  // Columns are collected by flag in declaration order; one field can carry several flags, so
  // СубконтоДт1 is listed both as a dimension and as subconto.
  struct Case {
    std::string name;
    std::string type;
    bool forbidNegative;
    std::vector<std::string> dimensions, resources, subconto;
  };
  const std::vector<Case> cases = {
      {"ОстаткиТоваров",
       object_type::kRegister,
       true,
       {"Организация", "Склад", "Товар", "Дата", "Номер", "Документ"},
       {"Количество", "Сумма"},
       {}},
      {"НачисленияСотрудникам",
       object_type::kRegister,
       false,
       {"Организация", "Сотрудник", "Дата", "Номер", "Документ"},
       {"СуммаНачислено", "СуммаНДФЛ", "СуммаКВыплате"},
       {}},
      {"БухгалтерскиеПроводки",
       object_type::kAccJournal,
       false,
       {"Дата", "Номер", "Документ", "ДокументОснование", "debit_acc", "credit_acc", "СубконтоДт1", "СубконтоДт2",
        "СубконтоКт1", "СубконтоКт2"},
       {"Сумма"},
       {"СубконтоДт1", "СубконтоДт2", "СубконтоКт1", "СубконтоКт2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto journal = Object(c.name);
    EXPECT_EQ(journal.Type, c.type);
    // Only ОстаткиТоваров forbids negative balances.
    EXPECT_EQ(journal.ForbiddenNegative, c.forbidNegative);
    std::vector<std::string> dimensions, resources, subconto;
    for (const auto& field : journal.Fields) {
      if (field.IsDimension) dimensions.push_back(field.Name);
      if (field.IsResource) resources.push_back(field.Name);
      if (field.IsSubconto) subconto.push_back(field.Name);
    }
    EXPECT_EQ(dimensions, c.dimensions);
    EXPECT_EQ(resources, c.resources);
    EXPECT_EQ(subconto, c.subconto);
  }
  EXPECT_EQ(Field("ОстаткиТоваров", "Товар").RefTo, "Товары");
  // The journal declares its accounts (the system columns serve them); nothing repeats the
  // columns that tie a row to its document.
  for (const auto& c : cases)
    for (const auto& field : Object(c.name).Fields)
      for (const auto* system : {"id", "timestamp", "_type", "parent_id", "parent_type"})
        EXPECT_NE(field.Name, system) << c.name;
  // The account columns hold account codes as strings.
  EXPECT_EQ(Field("БухгалтерскиеПроводки", "debit_acc").Type, data_type::kString);
  EXPECT_EQ(Field("БухгалтерскиеПроводки", "credit_acc").Type, data_type::kString);
}

TEST_F(DefaultConfig, ChartOfAccountsHasThirteenAccountsWithTheirSubconto) {
  // Accounts in chart order with their subconto target; an empty target means the account has no
  // subconto.
  const std::vector<std::pair<std::string, std::string>> accounts = {
      {"10", ""},
      {"20", ""},
      {"26", "Сотрудники"},
      {"41", "Товары"},
      {"44", ""},
      {"50", ""},
      {"51", ""},
      {"60", "Контрагенты"},
      {"62", "Контрагенты"},
      {"68", "Сотрудники"},
      {"70", "Сотрудники"},
      {"90", "Товары"},
      {"91", ""},
  };
  auto chart = Object("Хозрасчетный");
  EXPECT_EQ(chart.Type, object_type::kChartOfAccounts);
  ASSERT_EQ(chart.Fields.size(), accounts.size());
  for (size_t i = 0; i < accounts.size(); ++i) {
    const auto& account = chart.Fields[i];
    EXPECT_EQ(account.Name, accounts[i].first);
    EXPECT_EQ(account.RefTo, accounts[i].second) << account.Name;
    EXPECT_EQ(account.IsSubconto, !accounts[i].second.empty()) << account.Name;
    // The default of an account field holds its title.
    ASSERT_TRUE(account.Default.has_value());
    EXPECT_FALSE(ToText(*account.Default).empty()) << "account " << account.Name << " has a title";
  }
  // Every account used by a posting rule is in the chart.
  for (const auto& doc : registry().GetAllByType(object_type::kDocument))
    for (const auto& m : doc.Movements)
      for (const auto& account : {m.DebitAccount, m.CreditAccount})
        if (!account.empty()) {
          EXPECT_NE(FindIn(chart.Fields, account), nullptr) << doc.Name << " " << account;
        }
}

// The parameters of a report as the report page reads them: "ПАРАМЕТР" lines of the
// report's block (name, type and, for references, the target).
std::vector<std::vector<std::string>> ReportParameters(const std::string& report) {
  const auto& text = ConfigText();
  // The header must fill a whole line, so a report whose name is a prefix of another's does not
  // match.
  auto start = text.find("\r\nОТЧЁТ " + report + "\r\n");
  EXPECT_NE(start, std::string::npos) << report;
  // Returns no parameters after the failure, so the caller fails on its own checks rather than
  // scanning from npos.
  if (start == std::string::npos) return {};
  // Lines are scanned up to the first КОНЕЦ after the header.
  auto end = text.find("КОНЕЦ", start);
  std::vector<std::vector<std::string>> params;
  // at always points at a CRLF: the line runs from at+2 to the next CRLF, and at moves there.
  // Example: "    ПАРАМЕТР Склад ВЫБОР Склады" yields the words Склад, ВЫБОР and Склады.
  for (size_t at = start; at < end;) {
    auto eol = text.find("\r\n", at + 2);
    auto line = text.substr(at + 2, eol - at - 2);
    at = eol;
    static const std::string keyword = "ПАРАМЕТР";
    auto first = line.find_first_not_of(" \t");
    // Leading spaces and tabs are skipped, and lines that do not start with the keyword are
    // ignored.
    if (first == std::string::npos || line.compare(first, keyword.size(), keyword) != 0) continue;
    std::vector<std::string> words;
    // The rest of the line is split on spaces and tabs, without the keyword.
    for (size_t w = first + keyword.size(); w < line.size();) {
      auto b = line.find_first_not_of(" \t", w);
      if (b == std::string::npos) break;
      auto e = line.find_first_of(" \t", b);
      words.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
      w = e == std::string::npos ? line.size() : e;
    }
    params.push_back(words);
  }
  return params;
}

// Collects the text between each "{{" and the next "}}"; repeats collapse in the set. Example:
// "'{{Склад}}' = '' OR x = '{{Склад}}'" gives {Склад}.
std::set<std::string> Placeholders(const std::string& sql) {
  std::set<std::string> names;
  for (size_t at = sql.find("{{"); at != std::string::npos; at = sql.find("{{", at + 2))
    names.insert(sql.substr(at + 2, sql.find("}}", at) - at - 2));
  return names;
}

TEST_F(DefaultConfig, ReportsHaveParametersQueriesAndCharts) {
  struct Case {
    std::string name;
    std::set<std::string> params;  // besides ПоказыватьГрафик
    std::string chart;
  };
  const std::vector<Case> cases = {
      {"СкладскиеОстатки", {"Организация", "Склад", "Товар"}, "СТОЛБИКОВАЯ"},
      {"ДолгиПокупателей", {"Контрагент"}, "СТОЛБИКОВАЯ"},
      {"ДолгиПоставщикам", {"Контрагент"}, "СТОЛБИКОВАЯ"},
      {"ПродажиПоПериодам", {"ДатаС", "ДатаПо"}, "ЛИНЕЙНАЯ"},
      {"СамыеПродаваемыеТовары", {"ДатаС", "ДатаПо"}, "СТОЛБИКОВАЯ"},
      {"ПродажиПоКонтрагентам", {"ДатаС", "ДатаПо"}, "БУБЛИК"},
      {"ДвижениеТоваровПоСкладу", {"ДатаС", "ДатаПо", "Склад", "Товар"}, "ЛИНЕЙНАЯ"},
      {"ОборотноСальдоваяВедомость", {"Организация"}, "ГИСТОГРАММА"},
      {"ЖурналПроводок", {"ДатаС", "ДатаПо", "ФильтрСчет", "Субконто", "Документ"}, "ТЕПЛОВАЯ"},
      {"РасчетнаяВедомостьПоЗарплате", {"ДатаС", "ДатаПо", "Сотрудник"}, "СТОЛБИКОВАЯ"},
  };
  EXPECT_EQ(registry().GetAllByType(object_type::kReport).size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = Object(c.name);
    EXPECT_EQ(report.Type, object_type::kReport);
    ASSERT_FALSE(report.SqlQuery.empty());
    EXPECT_EQ(report.SqlQuery.find(';'), std::string::npos) << "the page appends LIMIT to the query";
    EXPECT_EQ(report.SqlQuery.find('"'), std::string::npos);

    std::set<std::string> declared;
    bool chartSwitch = false;
    // ПоказыватьГрафик must be БУЛЕВО and is kept out of the declared set; a ВЫБОР parameter needs
    // exactly one more word, naming a registered object.
    for (const auto& words : ReportParameters(c.name)) {
      ASSERT_GE(words.size(), 2u);
      if (words[0] == "ПоказыватьГрафик") {
        chartSwitch = words[1] == "БУЛЕВО";
        continue;
      }
      declared.insert(words[0]);
      if (words[1] == "ВЫБОР") {
        ASSERT_EQ(words.size(), 3u);
        EXPECT_TRUE(registry().Find(words[2]) != nullptr) << words[2];
      }
    }
    EXPECT_TRUE(chartSwitch);
    EXPECT_EQ(declared, c.params);
    // The declared parameters, the placeholders and the expected set must all be the same.
    EXPECT_EQ(Placeholders(report.SqlQuery), c.params) << "every parameter filters and nothing else is substituted";
    // Each placeholder stands inside quotes and is first compared with '' to switch its
    // filter off when it is empty.
    for (const auto& name : c.params) {
      auto quoted = "'{{" + name + "}}'";
      // The quoted form contains the bare one, so equal counts mean no placeholder appears
      // unquoted.
      EXPECT_EQ(Count(report.SqlQuery, "{{" + name + "}}"), Count(report.SqlQuery, quoted)) << name;
      EXPECT_NE(report.SqlQuery.find("(" + quoted + " = '' OR "), std::string::npos) << name;
    }

    // The chart record must give its type, and its label and resource fields must be columns of
    // the report.
    ASSERT_TRUE(report.Properties.count("Chart"));
    const auto& chart = Get(report.Properties, "Chart");
    ASSERT_TRUE(chart.IsRecord());
    EXPECT_EQ(ToText(Get(chart.AsRecord(), "Type")), c.chart);
    auto columns = FieldNames(report.Fields);
    for (const auto& key : {"LabelField", "ResourceField"}) {
      auto column = ToText(Get(chart.AsRecord(), key));
      EXPECT_NE(std::find(columns.begin(), columns.end(), column), columns.end()) << key << " " << column;
    }
  }
  // One chart success line per report, ten in all.
  EXPECT_EQ(Count(parsed().out, "[CHART PARSER] [УСПЕХ] Отчет '"), 10);
}

TEST_F(DefaultConfig, MenuListsTheSectionsInOrder) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Рабочее место", {"desktop"}},
      {"Склад", {"ТаскСервис", "ПриходнаяНакладная", "РасходнаяНакладная", "ОстаткиТоваров"}},
      {"Продажи", {"СчетНаОплату", "АктВыполненныхРабот", "ВходящаяОплата"}},
      {"Закупки", {"ИсходящаяОплата"}},
      {"Зарплата", {"НачислениеЗарплаты", "ВыплатаЗарплаты", "УдержанияНДФЛ"}},
      {"Справочники", {"Организации", "Контрагенты", "Сотрудники", "ШтатноеРасписание", "Товары", "Склады"}},
      {"Отчеты",
       {"СкладскиеОстатки", "ДолгиПокупателей", "ДолгиПоставщикам", "ПродажиПоПериодам", "СамыеПродаваемыеТовары",
        "ПродажиПоКонтрагентам", "ДвижениеТоваровПоСкладу", "ОборотноСальдоваяВедомость", "ЖурналПроводок",
        "РасчетнаяВедомостьПоЗарплате"}},
      {"Учет", {"БухгалтерскиеПроводки", "Хозрасчетный", "НачисленияСотрудникам"}},
  };
  auto menu = registry().GetMenu();
  ASSERT_EQ(menu.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(menu[i].Title, expected[i].first);
    std::vector<std::string> targets;
    for (const auto& item : menu[i].Items) {
      EXPECT_FALSE(item.Label.empty());
      // rfind with position 0 checks that the URL starts with "/list/", and substr(6) strips that
      // prefix, so "/list/desktop" becomes "desktop".
      ASSERT_EQ(item.URL.rfind("/list/", 0), 0u) << item.URL;
      targets.push_back(item.URL.substr(6));
    }
    EXPECT_EQ(targets, expected[i].second) << expected[i].first;
  }
  // The first Склад item links to ТаскСервис but is labelled Задачи.
  EXPECT_EQ(menu[1].Items[0].Label, "Задачи");
  // The Отчеты section lists every registered report.
  EXPECT_EQ(menu[6].Items.size(), registry().GetAllByType(object_type::kReport).size());
}

TEST_F(DefaultConfig, PrintTemplatesAreDeclaredForEveryPrintableDocument) {
  const auto& text = ConfigText();
  std::set<std::string> named;
  // The expected template names come from the documents' print_template properties, so each named
  // template must exist in the text.
  for (const auto& doc : registry().GetAllByType(object_type::kDocument))
    if (doc.Properties.count("print_template")) named.insert(ToText(Get(doc.Properties, "print_template")));
  EXPECT_EQ(named, (std::set<std::string>{"ШаблонСчетНаОплату", "ШаблонПриходнаяНакладная", "ШаблонРасходнаяНакладная",
                                          "ШаблонАктВыполненныхРабот"}));
  for (const auto& name : named) {
    SCOPED_TRACE(name);
    // The template body must start directly with the HTML doctype on the line after its header,
    // and runs up to the next line that starts with КОНЕЦ.
    auto start = text.find("\r\nШАБЛОН " + name + "\r\n<!DOCTYPE html>");
    ASSERT_NE(start, std::string::npos);
    auto end = text.find("\r\nКОНЕЦ", start);
    ASSERT_NE(end, std::string::npos);
    auto body = text.substr(start, end - start);
    EXPECT_NE(body.find("size: A4"), std::string::npos);
    EXPECT_EQ(body.find('\''), std::string::npos) << "a lone quote would carry the lexer past the template's end";
    EXPECT_EQ(body.find('#'), std::string::npos) << "the lexer reads # as a comment";
    for (const auto& directive :
         {"{{Номер}}", "{{ФОРМАТ(Дата)}}", "{{Организация}}", "{{Контрагент}}", "{{ЕСЛИ Товары}}",
          "{{ЦИКЛ ПО Товары КАК Стр}}", "{{ЕСЛИ Услуги}}", "{{ЦИКЛ ПО Услуги КАК Усл}}", "{{ФОРМАТ(Стр.Цена)}}",
          "{{ФОРМАТ(Усл.Сумма)}}", "{{ПРОПИСЬ(СуммаДокумента)}}", "{{ЕСЛИ Константы.Логотип_URL}}",
          "{{Константы.ЛоготипСдвигВправо}}", "{{ЕСЛИ Константы.Печать_URL}}", "{{Константы.ПечатьСдвигВниз}}"})
      EXPECT_NE(body.find(directive), std::string::npos) << directive;
    // Only the totals are compared: each ЕСЛИ and ЦИКЛ ПО opener needs one {{КОНЕЦ}}, and nesting
    // is not checked.
    EXPECT_EQ(Count(body, "{{ЕСЛИ ") + Count(body, "{{ЦИКЛ ПО "), Count(body, "{{КОНЕЦ}}")) << "blocks are closed";
    // Only the invoice templates must show the warehouse.
    if (name.find("Накладная") != std::string::npos) {
      EXPECT_NE(body.find("{{Склад}}"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vorn::dsl
