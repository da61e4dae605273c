/*
 * Tests the /form pages of the PagesTest fixture by posting JSON bodies or fetching HTML, then
 * reading storage directly to see what was written. The posting journal is checked through
 * Movements and balances. It covers saving with number assignment and reference resolution,
 * posting and unposting, and the refusals that rights and row conditions cause. It also covers
 * required fields, user-chosen new references, and forms for existing, new and based-on records.
 * Layout caching per configuration version is covered as well. FormWithStock seeds one warehouse
 * and one product first, so order bodies can name them.
 */
#include <gtest/gtest.h>

#include "http/pages_fixture.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

using Form = PagesTest;

// The error text is read as text; success counts only when "success" equals Value(true), so an
// answer without that field reads as failed.
std::string Error(const Record& answer) { return ToText(Get(answer, "error")); }
bool Succeeded(const Record& answer) { return Get(answer, "success") == Value(true); }

class FormWithStock : public PagesTest {
 protected:
  // The base setup runs before the two inserts, which write into the fixture's storage.
  void SetUp() override {
    PagesTest::SetUp();
    store = Insert("Склады", Record{{"Наименование", Value("Основной")}});
    bread = Insert("Товары", Record{{"Наименование", Value("Хлеб")}});
  }
  // An order body with one line of `quantity` breads.
  std::string Order(const std::string& id, const std::string& extra, int quantity = 5) const {
    // The extra fields are spliced in just before the goods list, so they must end with a comma or
    // be empty. For example, quantity 5 gives a line with "Количество":"5", sent as a string.
    return "{\"id\":\"" + id + "\",\"Склад\":\"Основной\",\"Менеджер\":\"manager\"," + extra +
           "\"Товары\":[{\"Товар\":\"Хлеб\",\"Количество\":\"" + std::to_string(quantity) + "\"}]}";
  }
  // Ids of the seeded warehouse and product, compared with the reference ids stored in saved
  // records.
  int64_t store = 0;
  int64_t bread = 0;
};

TEST_F(FormWithStock, SavesANewDocumentWithNumberResolvedReferencesAndNormalisedNumbers) {
  // "12,5" has a decimal comma and must become 12.5, while the comma in the text "a,b" must stay
  // untouched.
  auto answer = PostForm("/form/Заказы", Order("", "\"СуммаДокумента\":\"12,5\",\"Комментарий\":\"a,b\","));
  ASSERT_TRUE(Succeeded(answer)) << Error(answer);
  auto rows = storage::ListFlat("Заказы");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  Record saved = Read("Заказы", storage::ConvertID(Get(rows->front(), "id")));
  // The first order of the object gets number З-0001 at save, since the body's number is empty.
  EXPECT_EQ(ToText(Get(saved, "Номер")), "З-0001");
  EXPECT_EQ(Get(saved, "СуммаДокумента"), Value(12.5));
  EXPECT_EQ(ToText(Get(saved, "Комментарий")), "a,b");
  EXPECT_EQ(storage::ConvertID(Get(saved, "Склад")), store);
  auto lines = Get(saved, "Товары");
  ASSERT_TRUE(lines.IsList());
  ASSERT_EQ(lines.AsList().size(), 1u);
  EXPECT_EQ(storage::ConvertID(Get(lines.AsList()[0].AsRecord(), "Товар")), bread);
  // Without _isPost the save writes no journal movements.
  EXPECT_TRUE(Movements().empty());
}

TEST_F(FormWithStock, UpdatesTheRecordOfTheAddressWhenTheBodyHasNoId) {
  int64_t id = Insert("Заказы", Record{{"Комментарий", Value("старый")}});
  // An empty or "0" body id both defer to the id in the address, so each pass updates the same
  // record; the final count of 1 shows no new record was made.
  for (std::string body_id : {"", "0"}) {
    auto answer = PostForm("/form/Заказы/" + std::to_string(id), Order(body_id, "\"Комментарий\":\"новый " + body_id + "\","));
    ASSERT_TRUE(Succeeded(answer)) << Error(answer);
    EXPECT_EQ(ToText(Get(Read("Заказы", id), "Комментарий")), "новый " + body_id);
  }
  EXPECT_EQ(storage::ListFlat("Заказы")->size(), 1u);
}

TEST_F(FormWithStock, PostsResavesAndUnposts) {
  // _isPost makes this save also post, writing one movement of 5 into the balance journal.
  auto posted = PostForm("/form/Заказы", Order("", "\"_isPost\":true,"));
  ASSERT_TRUE(Succeeded(posted)) << Error(posted);
  int64_t id = storage::ConvertID(Get(storage::ListFlat("Заказы")->front(), "id"));
  EXPECT_EQ(storage::ConvertID(Get(Read("Заказы", id), "_posted")), 1);
  ASSERT_EQ(Movements().size(), 1u);
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 5);

  // Saving again without posting removes the movements and marks the document unposted.
  auto resaved = PostForm("/form/Заказы/" + std::to_string(id), Order("", "\"_action\":\"SAVE\","));
  ASSERT_TRUE(Succeeded(resaved)) << Error(resaved);
  EXPECT_EQ(storage::ConvertID(Get(Read("Заказы", id), "_posted")), 0);
  EXPECT_TRUE(Movements().empty());

  // Posting again with 7 leaves a balance of exactly 7, so nothing of the first posting of 5
  // remains.
  ASSERT_TRUE(Succeeded(PostForm("/form/Заказы/" + std::to_string(id), Order("", "\"_action\":\"POST\",", 7))));
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 7);
  // Both bodies carry only the action. The second pass runs on a document the first already
  // unposted, and it must still succeed and leave no movements.
  for (std::string action : {"UNPOST", "CLOSE"}) {
    auto undone = PostForm("/form/Заказы/" + std::to_string(id), "{\"_action\":\"" + action + "\"}");
    ASSERT_TRUE(Succeeded(undone)) << Error(undone);
    EXPECT_EQ(storage::ConvertID(Get(Read("Заказы", id), "_posted")), 0);
    EXPECT_TRUE(Movements().empty());
  }
  // CANCEL succeeds even for an id with no record.
  EXPECT_TRUE(Succeeded(PostForm("/form/Заказы/999", "{\"_action\":\"CANCEL\"}")));
}

TEST_F(FormWithStock, ARefusedPostingWritesNothing) {
  // The posted order of 3 provides the only stock, so a shipment of 10 must be refused for want of
  // balance.
  ASSERT_TRUE(Succeeded(PostForm("/form/Заказы", Order("", "\"_isPost\":true,", 3))));
  auto answer = PostForm("/form/Отгрузка",
                         Order("", "\"_isPost\":true,\"Склад\":\"Новый склад\","
                                   "\"_newReferences\":[{\"object\":\"Склады\",\"name\":\"Новый склад\"}],",
                               10));
  EXPECT_FALSE(Succeeded(answer));
  // rfind with position 0 checks that the error starts with the posting-failure prefix; text after
  // it may vary.
  EXPECT_EQ(Error(answer).rfind("Ошибка проведения: Недостаточно остатка", 0), 0u) << Error(answer);
  // Neither the document nor the warehouse its reference would have created is left behind.
  EXPECT_TRUE(storage::ListFlat("Отгрузка")->empty());
  // The count of warehouses stays at the seeded one, so the warehouse requested in _newReferences
  // was not kept after the refusal.
  EXPECT_EQ(storage::ListFlat("Склады")->size(), 1u);
  EXPECT_EQ(Movements().size(), 1u);  // only the order's receipt
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 3);
}

TEST_F(FormWithStock, RefusesWhatTheUserHasNoRightFor) {
  int64_t id = Insert("Заказы", Record{{"Менеджер", Value("manager")}, {"_posted", Value(1)}});
  std::string address = "/form/Заказы/" + std::to_string(id);
  struct Case {
    std::string login, path, body, error;
  } cases[] = {
      {"reader", "/form/Заказы", Order("", ""), "Доступ запрещен: нет прав на создание"},
      {"reader", address, Order("", ""), "Доступ запрещен: нет прав на изменение"},
      {"reader", address, "{\"_action\":\"UNPOST\"}", "Доступ запрещен: нет прав на отмену проведения"},
  };
  for (const auto& c : cases) {
    auto answer = PostForm(c.path, c.body, c.login);
    EXPECT_FALSE(Succeeded(answer)) << c.body;
    EXPECT_EQ(Error(answer), c.error) << c.body;
  }
  // After the refusals the record is still posted and no product was added.
  EXPECT_EQ(storage::ListFlat("Заказы")->size(), 1u);
  EXPECT_EQ(storage::ConvertID(Get(Read("Заказы", id), "_posted")), 1);
  EXPECT_EQ(storage::ListFlat("Товары")->size(), 1u);

  // Without the posting right posting is refused before anything is written, and a
  // "_posted" sent along is no way around it.
  for (std::string body : {Order("", "\"_isPost\":true,\"Комментарий\":\"оператор\","),
                           Order("", "\"_action\":\"POST\","), Order("", "\"_posted\":1,")}) {
    auto answer = PostForm("/form/Заказы", body, "operator");
    // The body that smuggles "_posted" is not checked for an error; what counts is the stored flag
    // below.
    if (body.find("_posted") == std::string::npos) {
      EXPECT_EQ(Error(answer), "Доступ запрещен: нет прав на проведение");
    }
  }
  auto rows = storage::ListFlat("Заказы");
  // Two orders mean exactly one operator body was saved. The two posting attempts were refused,
  // and the "_posted":1 body was stored with _posted 0.
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(storage::ConvertID(Get(rows->back(), "_posted")), 0);
  EXPECT_TRUE(Movements().empty());
}

TEST_F(FormWithStock, RowLevelConditionGuardsReadingAndWriting) {
  int64_t own = Insert("Заказы", Record{{"Менеджер", Value("manager")}, {"Комментарий", Value("свой")}});
  int64_t other = Insert("Заказы", Record{{"Менеджер", Value("someone")}, {"Комментарий", Value("чужой")}});
  // The manager may open an order whose Менеджер is manager. An order of someone else gets 403
  // naming the RLS rule, and its text is absent from the page.
  auto allowed = Page("/form/Заказы/" + std::to_string(own), "manager");
  EXPECT_EQ(allowed->status, 200);
  EXPECT_NE(allowed->body.find("свой"), std::string::npos);
  auto hidden = Page("/form/Заказы/" + std::to_string(other), "manager");
  EXPECT_EQ(hidden->status, 403);
  EXPECT_NE(hidden->body.find("Заказы (RLS Запрет)"), std::string::npos);
  EXPECT_EQ(hidden->body.find("чужой"), std::string::npos);

  // A plain edit, an edit with posting, and an unpost are all refused by the row condition alike,
  // and the record keeps its old comment.
  for (std::string body : {"{\"Комментарий\":\"взлом\"}", "{\"Комментарий\":\"взлом\",\"_isPost\":true}",
                           "{\"_action\":\"UNPOST\"}"}) {
    auto answer = PostForm("/form/Заказы/" + std::to_string(other), body, "manager");
    EXPECT_EQ(Error(answer), "Доступ запрещен: запись недоступна (RLS Запрет)") << body;
  }
  EXPECT_EQ(ToText(Get(Read("Заказы", other), "Комментарий")), "чужой");
  // The edit keeps Менеджер as manager, so the record still meets the row condition after saving.
  auto own_save = PostForm("/form/Заказы/" + std::to_string(own), "{\"Комментарий\":\"правка\",\"Менеджер\":\"manager\"}",
                           "manager");
  EXPECT_TRUE(Succeeded(own_save)) << Error(own_save);
  EXPECT_EQ(ToText(Get(Read("Заказы", own), "Комментарий")), "правка");
}

// A form is laid out from the object's configuration once, not at every request; another
// version of the object's configuration is laid out anew, and a row condition edited in the
// configuration file counts from the next request on.
TEST_F(FormWithStock, TheLayoutIsMadeOncePerVersionOfTheConfiguration) {
  const std::string path = "/form/Заказы/" + std::to_string(Insert("Заказы", Record{{"Менеджер", Value("manager")}}));
  // Printed returns what the server printed while answering. The layout line appears only when a
  // layout is built, so its absence shows a cached one was used.
  const std::string laid_out = "[UIBuilder] Processing Layout for Заказы";
  EXPECT_NE(Printed(path).find(laid_out), std::string::npos);
  EXPECT_EQ(Printed(path).find(laid_out), std::string::npos) << "laid out again for the same configuration";
  // A different user on the same configuration also reuses the cached layout.
  EXPECT_EQ(Printed(path, "manager").find(laid_out), std::string::npos);

  std::vector<ObjectMetadata> objects = GlobalRegistry().GetAll();
  // The registry is cleared and every object is registered again, with Заказы extended by a new
  // string field and its input. This yields a new version of that object's configuration.
  GlobalRegistry().Clear();
  for (ObjectMetadata& object : objects) {
    if (object.Name == "Заказы") {
      FieldMetadata note;
      note.Name = "Примечание";
      note.Type = data_type::kString;
      object.Fields.push_back(note);
      UIElement input;
      input.ID = "field_Примечание";
      input.Type = "INPUT";
      input.Label = "Примечание";
      object.Layout.push_back(input);
    }
    ASSERT_TRUE(GlobalRegistry().Register(object));
  }
  // The changed configuration is laid out anew, and the new input appears in the form.
  EXPECT_NE(Printed(path).find(laid_out), std::string::npos);
  EXPECT_NE(Html(path).find("name=\"field_Примечание\""), std::string::npos);
  // The reader must not see the save button, so a cached layout does not carry the admin's rights
  // over to another user.
  EXPECT_EQ(Html(path, "reader").find("'SAVE')"), std::string::npos) << "the rights of one user shown to another";

  auto config = ReadFile("dsl_scripts/main.vorn");
  const std::string condition = "Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()";
  ASSERT_NE(config.find(condition), std::string::npos);
  // The condition is replaced in the configuration file by a constant no manager matches, so the
  // same page must now be refused at once.
  WriteFile("dsl_scripts/main.vorn", config.replace(config.find(condition), condition.size(), "Менеджер = 'никто'"));
  auto hidden = Page(path, "manager");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->status, 403);
  EXPECT_NE(hidden->body.find("Заказы (RLS Запрет)"), std::string::npos);
}

TEST_F(FormWithStock, BasedOnCopiesOnlyFromRecordsTheUserMayRead) {
  int64_t own = Insert("Заказы", Record{{"Менеджер", Value("manager")}, {"Комментарий", Value("свой текст")}});
  int64_t other = Insert("Заказы", Record{{"Менеджер", Value("someone")}, {"Комментарий", Value("чужой текст")}});
  // Copying from the manager's own order fills its text in. Copying from another's order leaves
  // the text out, but the empty form is still shown.
  EXPECT_NE(Html("/form/Заказы?base=Заказы&base_id=" + std::to_string(own), "manager").find("свой текст"),
            std::string::npos);
  auto hidden = Html("/form/Заказы?base=Заказы&base_id=" + std::to_string(other), "manager");
  EXPECT_EQ(hidden.find("чужой текст"), std::string::npos);
  EXPECT_NE(hidden.find("Форма: Заказы"), std::string::npos);
}

TEST_F(FormWithStock, ResolvesReferencesAndCreatesOnlyTheNewRecordsTheUserChose) {
  // "Молоко" names no product: without the user's choice to create it the save is refused,
  // naming the row, and nothing is written.
  const std::string lines = "\"Товары\":[{\"Товар\":\"Хлеб\",\"Количество\":\"1\"},"
                            "{\"Товар\":\"Молоко\",\"Количество\":\"2\"},{\"Товар\":\"" +
                            std::to_string(bread) + "\",\"Количество\":\"3\"}]";
  // The warehouse is given by id rather than name.
  auto refused = PostForm("/form/Заказы", "{\"Склад\":\"" + std::to_string(store) + "\"," + lines + "}", "operator");
  // The error names the table, row 2 and the field, and nothing is created or saved.
  EXPECT_EQ(Error(refused),
            "Запись не сохранена, не найдены выбранные значения:<br>Товары, строка 2, «Товар»: «Молоко» не найдено в «Товары»");
  EXPECT_FALSE(storage::getIDByName("Товары", "Молоко"));
  EXPECT_TRUE(storage::ListFlat("Заказы")->empty());

  std::string printed;
  // Listing the name in _newReferences allows its creation; the printed log names the new id,
  // which is then stored in row 2.
  auto answer = PostForm("/form/Заказы",
                         "{\"Склад\":\"" + std::to_string(store) + "\"," + lines +
                             ",\"_newReferences\":[{\"object\":\"Товары\",\"name\":\"Молоко\"}]}",
                         "operator", printed);
  ASSERT_TRUE(Succeeded(answer)) << Error(answer);
  auto milk = storage::getIDByName("Товары", "Молоко");
  ASSERT_TRUE(milk);
  EXPECT_NE(printed.find("[AutoCreate] Создана новая запись в 'Товары': Молоко (ID: " + std::to_string(*milk) + ")"),
            std::string::npos);
  Record saved = Read("Заказы", storage::ConvertID(Get(storage::ListFlat("Заказы")->front(), "id")));
  EXPECT_EQ(storage::ConvertID(Get(saved, "Склад")), store);
  auto rows = Get(saved, "Товары").AsList();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(storage::ConvertID(Get(rows[0].AsRecord(), "Товар")), bread);
  EXPECT_EQ(storage::ConvertID(Get(rows[1].AsRecord(), "Товар")), *milk);
  EXPECT_EQ(storage::ConvertID(Get(rows[2].AsRecord(), "Товар")), bread);

  // The manager may not add goods: even chosen, the name is refused and nothing is created.
  auto kept = PostForm("/form/Заказы",
                       "{\"Менеджер\":\"manager\",\"Товары\":[{\"Товар\":\"Сыр\",\"Количество\":\"1\"}],"
                       "\"_newReferences\":[{\"object\":\"Товары\",\"name\":\"Сыр\"}]}",
                       "manager");
  // The manager has no right to add goods, so the new name is refused even though it was chosen.
  EXPECT_NE(Error(kept).find("«Сыр» не найдено в «Товары»"), std::string::npos) << Error(kept);
  EXPECT_FALSE(storage::getIDByName("Товары", "Сыр"));

  // A name is found however many other names contain it, before or after it in any order.
  for (int n = 1; n <= 12; ++n) Insert("Товары", Record{{"Наименование", Value("Аа Багет " + std::to_string(n))}});
  int64_t baguette = Insert("Товары", Record{{"Наименование", Value("Багет")}});
  auto named = PostForm("/form/Заказы", "{\"Склад\":\"Основной\",\"Товары\":[{\"Товар\":\"Багет\",\"Количество\":\"1\"}]}",
                        "operator");
  ASSERT_TRUE(Succeeded(named)) << Error(named);
  auto orders = storage::ListFlat("Заказы");
  Record last = Read("Заказы", storage::ConvertID(Get(orders->back(), "id")));
  EXPECT_EQ(storage::ConvertID(Get(Get(last, "Товары").AsList().front().AsRecord(), "Товар")), baguette);
}

TEST_F(FormWithStock, RefusesEmptyRequiredFieldsAndCellsNamingFieldAndRow) {
  // The fixture's goods name and the order line's product are required.
  auto unnamed = PostForm("/form/Товары", "{\"id\":\"\",\"Наименование\":\"  \"}");
  EXPECT_EQ(Error(unnamed), "Запись не сохранена:<br>не заполнено обязательное поле «Наименование»");
  auto absent = PostForm("/form/Товары", "{\"id\":\"\"}");
  EXPECT_EQ(Error(absent), "Запись не сохранена:<br>не заполнено обязательное поле «Наименование»");
  EXPECT_EQ(storage::ListFlat("Товары")->size(), 1u);

  // An empty product in row 2 refuses the whole save despite _isPost, so neither the order nor any
  // movement is written.
  auto blank_line = PostForm("/form/Заказы", "{\"Склад\":\"Основной\",\"Товары\":[{\"Товар\":\"Хлеб\","
                                             "\"Количество\":\"1\"},{\"Товар\":\"\",\"Количество\":\"2\"}],"
                                             "\"_isPost\":true}");
  EXPECT_EQ(Error(blank_line), "Запись не сохранена:<br>Товары, строка 2: не заполнено обязательное поле «Товар»");
  EXPECT_TRUE(storage::ListFlat("Заказы")->empty());
  EXPECT_TRUE(Movements().empty());

  // An update that leaves the name out keeps the stored one.
  auto renamed = PostForm("/form/Товары/" + std::to_string(bread), "{\"Цена\":\"5\"}");
  EXPECT_TRUE(Succeeded(renamed)) << Error(renamed);
}

TEST_F(FormWithStock, ShowsExistingNewAndBasedOnRecords) {
  ASSERT_TRUE(Succeeded(PostForm("/form/Заказы", Order("", "\"Комментарий\":\"для отгрузки\",\"Статус\":\"Срочный\","))));
  int64_t order = storage::ConvertID(Get(storage::ListFlat("Заказы")->front(), "id"));

  EXPECT_EQ(Page("/form/Заказы/" + std::to_string(order))->status, 200);
  auto existing = Html("/form/Заказы/" + std::to_string(order));
  // The existing order's form shows the product name in the cell and links to printing. It also
  // links to a shipment based on this order, with & escaped as &amp; in the HTML.
  EXPECT_NE(existing.find("Форма: Заказы - "), std::string::npos);
  EXPECT_NE(existing.find("value=\"Хлеб\""), std::string::npos);  // table cell shows the name
  EXPECT_NE(existing.find("/print/Заказы/" + std::to_string(order)), std::string::npos);
  EXPECT_NE(existing.find("/form/Отгрузка?base=Заказы&amp;base_id=" + std::to_string(order)), std::string::npos);

  // A new order's number is taken at save: the form shows the expected one as a hint only.
  auto fresh = Html("/form/Заказы");
  // The first order took З-0001, so the new form hints З-0002 only as a placeholder and leaves the
  // value empty.
  EXPECT_NE(fresh.find("placeholder=\"З-0002 (присваивается при записи)\" value=\"\""), std::string::npos);
  EXPECT_EQ(fresh.find("value=\"З-0002\""), std::string::npos);

  // A shipment based on the order copies its comment and lines but not its status, and offers the
  // order itself as a selectable option.
  auto based = Html("/form/Отгрузка?base=Заказы&base_id=" + std::to_string(order));
  EXPECT_NE(based.find("для отгрузки"), std::string::npos);
  EXPECT_NE(based.find("value=\"Хлеб\""), std::string::npos);
  EXPECT_EQ(based.find("Срочный"), std::string::npos);  // status is not copied
  EXPECT_NE(based.find("<option value=\"" + std::to_string(order) + "\""), std::string::npos);

  // An id with no record still answers 200, unlike the read failure below.
  auto missing = Page("/form/Заказы/777");
  EXPECT_EQ(missing->status, 200);
}

// A record whose reading fails (here its rows' table is gone) is refused, not shown without
// rows or as a new record under its address, where saving the form would overwrite it.
TEST_F(FormWithStock, ARecordThatCannotBeReadIsNotShownAsAForm) {
  ASSERT_TRUE(Succeeded(PostForm("/form/Заказы", Order("", ""))));
  const std::string order = ToText(Get(storage::ListFlat("Заказы")->front(), "id"));
  // Dropping the rows table makes reading this order fail while its main row still exists.
  ASSERT_TRUE(storage::Exec("DROP TABLE \"Заказы_Товары\"", {}));
  auto page = Page("/form/Заказы/" + order);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 500);
  EXPECT_NE(page->body.find("ошибка чтения объекта 'Заказы' с ID " + order + ": "), std::string::npos) << page->body;
}

TEST_F(FormWithStock, SavingTheSettingsRecordReturnsToTheSettings) {
  // The settings record has id 1; its warehouse given by name is stored as the seeded warehouse's
  // id, and the answer redirects to /settings.
  auto answer = PostForm("/form/СистемныеКонстанты/1", "{\"ОсновнойСклад\":\"Основной\"}");
  ASSERT_TRUE(Succeeded(answer)) << Error(answer);
  EXPECT_EQ(ToText(Get(answer, "redirect")), "/settings");
  EXPECT_EQ(storage::ConvertID(Get(Read("СистемныеКонстанты", 1), "ОсновнойСклад")), store);
}

TEST_F(Form, ButtonsFollowRights) {
  struct Case {
    std::string login;
    bool save, post;
  } cases[] = {{"admin", true, true}, {"operator", true, false}, {"reader", false, false}};
  for (const auto& c : cases) {
    auto body = Html("/form/Заказы", c.login);
    EXPECT_EQ(body.find("'SAVE')") != std::string::npos, c.save) << c.login;
    EXPECT_EQ(body.find("'POST')") != std::string::npos, c.post) << c.login;
  }
  // The journal form offers a correction save and a parent_type field; the goods form offers a
  // file upload.
  auto journal = Html("/form/Остатки");
  EXPECT_NE(journal.find("Записать (Корректировка)"), std::string::npos);
  EXPECT_NE(journal.find("parent_type"), std::string::npos);
  auto goods = Html("/form/Товары");
  EXPECT_NE(goods.find("file-upload-input"), std::string::npos);
}

TEST_F(Form, AJournalThatDeclaresItsAccountsShowsEachFieldOnce) {
  // The journal declares its accounts. Each field, including the accounts, must appear exactly
  // once in both the new and the existing form, and the stored debit account must fill its input.
  int64_t id = Insert("Проводки", Record{{"_type", Value(0)}, {"debit_acc", Value("41")}, {"credit_acc", Value("60")},
                                          {"Сумма", Value(100)}});
  for (const std::string& path : {std::string("/form/Проводки"), "/form/Проводки/" + std::to_string(id)}) {
    auto body = Html(path);
    for (const char* field : {"_type", "parent_id", "parent_type", "debit_acc", "credit_acc", "Документ", "Сумма"})
      EXPECT_EQ(Occurrences(body, std::string("name=\"field_") + field + "\""), 1) << path << ": " << field;
  }
  auto shown = Html("/form/Проводки/" + std::to_string(id));
  EXPECT_NE(shown.find("name=\"field_debit_acc\" id=\"field_debit_acc\" placeholder=\"\" value=\"41\""), std::string::npos);
}

TEST_F(Form, RefusesUnknownObjectsBadBodiesAndReadersWithoutRight) {
  // An unknown object gives 404 with a plain message. A reader without right to open the shipment
  // form gets 403. A body that is not JSON fails with a format error.
  EXPECT_EQ(Page("/form/Нет")->status, 404);
  EXPECT_EQ(Html("/form/Нет"), "Объект 'Нет' не найден в реестре.");
  EXPECT_EQ(Page("/form/Отгрузка", "reader")->status, 403);
  auto answer = PostForm("/form/Заказы", "{не json");
  EXPECT_EQ(Error(answer), "Ошибка формата данных");
  EXPECT_FALSE(Succeeded(answer));
}

}  // namespace
}  // namespace vorn::test
