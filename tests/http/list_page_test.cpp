/*
 * Exercises the list page over HTTP against the configuration that PagesTest loads. It covers
 * paging, ordering, search, hierarchy levels, row-level conditions, value decoration, escaping,
 * rights-dependent actions and refusals. Each test inserts records through the fixture's Insert,
 * then fetches the page through Page or Html, optionally as a named login. It checks the HTML by
 * searching for fragments. RowCount counts record rows by their data-id attribute, and ShownOrder
 * recovers the display order from where each name first appears.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "http/pages_fixture.h"

namespace vorn::test {
namespace {

using List = PagesTest;

// How many table rows of records a list page holds.
int RowCount(const std::string& html) { return Occurrences(html, "<tr data-id="); }

// 41 records at 20 a page give ceil(41/20) = 3 pages, so pages 1 and 2 hold 20 rows and page 3
// holds the single remainder. Missing, zero, negative and non-numeric page numbers all fall back
// to page 1. p=4, past the end, still answers 200 with no rows, the empty-list notice and the
// footer 'Страница 4 из 3'.
TEST_F(List, PagesTwentyRecordsAtATime) {
  for (int i = 1; i <= 41; ++i) Insert("Склады", Record{{"Наименование", Value("Склад " + std::to_string(i))}});
  struct Case {
    std::string query;
    int rows;
    std::string footer;
  } cases[] = {
      {"", 20, "Страница 1 из 3"},     {"?p=0", 20, "Страница 1 из 3"}, {"?p=-3", 20, "Страница 1 из 3"},
      {"?p=abc", 20, "Страница 1 из 3"}, {"?p=2", 20, "Страница 2 из 3"}, {"?p=3", 1, "Страница 3 из 3"},
      {"?p=4", 0, "Страница 4 из 3"},
  };
  for (const auto& c : cases) {
    auto answer = Page("/list/Склады" + c.query);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << c.query;
    EXPECT_EQ(RowCount(answer->body), c.rows) << c.query;
    EXPECT_NE(answer->body.find(c.footer), std::string::npos) << c.query;
    // The empty-list notice must appear exactly when the case expects zero rows, so both its
    // presence and its absence are checked.
    EXPECT_EQ(answer->body.find("Нет записей для отображения.") != std::string::npos, c.rows == 0) << c.query;
  }
  // An empty q leaves the list unfiltered. The middle page offers both a previous and a next link,
  // the last page has no next link, and the first page has no previous link.
  auto second = Html("/list/Склады?p=2&q=");
  EXPECT_NE(second.find("« Пред."), std::string::npos);
  EXPECT_NE(second.find("След. »"), std::string::npos);
  EXPECT_EQ(Html("/list/Склады?p=3").find("След. »"), std::string::npos);
  EXPECT_EQ(Html("/list/Склады").find("« Пред."), std::string::npos);
}

// The columns come from the object's layout, made once for its configuration: the rows
// of every request are the rows of that moment.
TEST_F(List, TheLayoutIsMadeOnceAndTheRowsAtEveryRequest) {
  // The layout builder prints this line to stdout when it lays out the object, and Printed returns
  // that output, so seeing it once and not again shows the layout was not rebuilt.
  const std::string laid_out = "[UIBuilder] Processing Layout for Заказы";
  EXPECT_NE(Printed("/list/Заказы").find(laid_out), std::string::npos);
  Insert("Заказы", Record{{"Комментарий", Value("первый")}});
  // The second request comes from a different login after an insert, yet it must not print the
  // layout line again while still showing the new row.
  EXPECT_EQ(Printed("/list/Заказы", "reader").find(laid_out), std::string::npos) << "laid out again";
  auto html = Html("/list/Заказы", "reader");
  EXPECT_EQ(RowCount(html), 1);
  EXPECT_NE(html.find("первый"), std::string::npos);
}

// A percent-encoded object name with a trailing slash still opens the list. With no records it
// reports one page, not zero, together with the empty-list notice.
TEST_F(List, EmptyListHasOnePageAndEncodedPathsOpenTheObject) {
  auto answer = Page("/list/%D0%A1%D0%BA%D0%BB%D0%B0%D0%B4%D1%8B/");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_NE(answer->body.find("Страница 1 из 1"), std::string::npos);
  EXPECT_NE(answer->body.find("Нет записей для отображения."), std::string::npos);
  // With no menu item for it, the list is headed by the object's name.
  EXPECT_NE(answer->body.find("<h4 class=\"mb-0\">Склады</h4>"), std::string::npos);
}

TEST_F(List, SearchFindsMatchingRecords) {
  Insert("Склады", Record{{"Наименование", Value("Главный склад")}});
  Insert("Склады", Record{{"Наименование", Value("Магазин")}});
  auto body = Html("/list/Склады?q=%D0%B3%D0%BB%D0%B0%D0%B2%D0%BD%D1%8B%D0%B9");  // «главный»
  EXPECT_EQ(RowCount(body), 1);
  EXPECT_NE(body.find("Главный склад"), std::string::npos);
  EXPECT_EQ(body.find("Магазин"), std::string::npos);
  EXPECT_NE(body.find("value=\"главный\""), std::string::npos);
}

// A hierarchy is listed a level at a time: the top level, and a group's records on its own
// page (which the toggle reads when the group is opened), paged like any list.
TEST_F(List, HierarchyIsListedALevelAtATime) {
  // Еда is a group holding Хлеб and 24 numbered entries, Хлеб holds Батон, and Стол has no
  // category, so the top level is only Еда and Стол.
  int64_t food = Insert("Товары", Record{{"Наименование", Value("Еда")}, {"ЭтоГруппа", Value(true)}});
  int64_t bread = Insert("Товары", Record{{"Наименование", Value("Хлеб")}, {"Категория", Value(food)}});
  Insert("Товары", Record{{"Наименование", Value("Батон")}, {"Категория", Value(bread)}});
  Insert("Товары", Record{{"Наименование", Value("Стол")}});
  // Zero-padded numbers make these names sort as text in numeric order. Together with Хлеб they
  // put 25 records under Еда, which makes two pages of 20 and 5.
  for (int i = 0; i < 24; ++i) Insert("Товары", Record{{"Наименование", Value(fmt::format("Соль {:02}", i))}, {"Категория", Value(food)}});
  auto body = Html("/list/Товары");
  // Returns the markup from the row's opening '<tr ' up to the cell holding exactly that name, or
  // an empty string when the name is not on the page, so each attribute check stays within one
  // row.
  auto row = [](const std::string& html, const std::string& name) {
    size_t at = html.find(">" + name + "<");
    if (at == std::string::npos) return std::string();
    return html.substr(html.rfind("<tr ", at), at - html.rfind("<tr ", at));
  };
  EXPECT_EQ(RowCount(body), 2);
  EXPECT_NE(body.find("Страница 1 из 1"), std::string::npos);
  EXPECT_NE(row(body, "Еда").find("data-level=\"0\""), std::string::npos);
  // Only a group gets a toggle, and its data-children URL is the group's own list page filtered by
  // parent id.
  EXPECT_NE(row(body, "Еда").find("data-children=\"/list/Товары?parent=" + std::to_string(food) + "\">►"),
            std::string::npos)
      << row(body, "Еда");
  EXPECT_NE(row(body, "Еда").find("📁"), std::string::npos);
  EXPECT_EQ(row(body, "Стол").find("►"), std::string::npos);
  EXPECT_EQ(body.find("Хлеб"), std::string::npos) << "a group's records come when it is opened";

  // The group's page: its own records only, by name (the last five on page 2, Хлеб a group
  // itself among them).
  auto group = Html("/list/Товары?parent=" + std::to_string(food));
  EXPECT_EQ(RowCount(group), 20);
  EXPECT_NE(group.find("Страница 1 из 2"), std::string::npos);
  EXPECT_NE(group.find("data-total-pages=\"2\""), std::string::npos);
  // The next-page link keeps the parent filter, so paging stays inside the group.
  EXPECT_NE(group.find("&amp;parent=" + std::to_string(food) + "\">След. »</a>"), std::string::npos);
  EXPECT_EQ(group.find(">Батон<"), std::string::npos);
  EXPECT_EQ(group.find(">Стол<"), std::string::npos);
  auto rest = Html("/list/Товары?parent=" + std::to_string(food) + "&p=2");
  // Page 2 holds the remaining 25 − 20 = 5 records, and Хлеб, being a group, gets its own toggle
  // pointing at its children.
  EXPECT_EQ(RowCount(rest), 5);
  EXPECT_NE(row(rest, "Хлеб").find("data-children=\"/list/Товары?parent=" + std::to_string(bread) + "\">►"),
            std::string::npos);
  auto inner = Html("/list/Товары?parent=" + std::to_string(bread));
  EXPECT_EQ(RowCount(inner), 1);
  EXPECT_NE(inner.find(">Батон<"), std::string::npos);
  // A search still looks through the whole catalogue.
  EXPECT_NE(Html("/list/Товары?q=" + httplib::detail::encode_query_param("Батон")).find(">Батон<"), std::string::npos);
}

// The names of `names` in the order the page shows them.
std::vector<std::string> ShownOrder(const std::string& html, std::vector<std::string> names) {
  // Names missing from the page compare as npos, the largest position, so they sort last; the
  // caller then drops them by checking presence again.
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return html.find(">" + a + "<") < html.find(">" + b + "<");
  });
  return names;
}

// Orders are inserted as второй, третий, первый, so their ids rise in that order. The default
// newest-date-first order gives третий, второй, первый, while id descending gives первый, третий,
// второй.
TEST_F(List, OpensNewestDocumentsAndCataloguesByNameAndSortsByAClickedHeading) {
  using Names = std::vector<std::string>;
  Insert("Заказы", Record{{"Дата", Value("2025-03-02 08:00:00")}, {"Комментарий", Value("второй")}});
  Insert("Заказы", Record{{"Дата", Value("2025-03-11 08:13:00")}, {"Комментарий", Value("третий")}});
  Insert("Заказы", Record{{"Дата", Value("2025-03-01 09:00:00")}, {"Комментарий", Value("первый")}});
  int64_t food = Insert("Товары", Record{{"Наименование", Value("Еда")}, {"ЭтоГруппа", Value(true)}});
  Insert("Товары", Record{{"Наименование", Value("Хлеб")}, {"Категория", Value(food)}});
  Insert("Товары", Record{{"Наименование", Value("Батон")}, {"Категория", Value(food)}});
  Insert("Товары", Record{{"Наименование", Value("Аптечка")}});
  const Names orders = {"первый", "второй", "третий"};
  const Names goods = {"Еда", "Хлеб", "Батон", "Аптечка"};
  struct Case {
    std::string path;
    std::string user;
    Names expected;
  } cases[] = {
      {"/list/Заказы", "admin", {"третий", "второй", "первый"}},
      {"/list/Заказы", "manager", {}},  // his row condition hides them all
      {"/list/Заказы?sort=Комментарий&dir=asc", "admin", {"второй", "первый", "третий"}},
      {"/list/Заказы?sort=Дата&dir=asc", "admin", {"первый", "второй", "третий"}},
      {"/list/Заказы?sort=id&dir=desc", "admin", {"первый", "третий", "второй"}},
      // Anything but a field of the object is the order the list opens in.
      {"/list/Заказы?sort=Дата%20DESC;%20DROP%20TABLE%20x&dir=asc", "admin", {"третий", "второй", "первый"}},
      {"/list/Заказы?sort=Нет", "admin", {"третий", "второй", "первый"}},
      // A tree: roots and the children of each group by name.
      {"/list/Товары", "admin", {"Аптечка", "Еда"}},
      {"/list/Товары?sort=Наименование&dir=desc", "admin", {"Еда", "Аптечка"}},
      // A group's records by name («Еда» is their group column).
      {"/list/Товары?parent=" + std::to_string(food), "admin", {"Батон", "Еда", "Хлеб"}},
      {"/list/Товары?parent=" + std::to_string(food) + "&sort=Наименование&dir=desc", "admin", {"Хлеб", "Еда", "Батон"}},
  };
  for (const auto& c : cases) {
    auto answer = Page(c.path, c.user);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << c.path;
    // Each case is judged against the full name list of its object, so names the page must not
    // show are checked for absence as well as for order.
    const Names& all = c.path.find("Заказы") != std::string::npos ? orders : goods;
    Names shown;
    for (const auto& name : ShownOrder(answer->body, all))
      if (answer->body.find(">" + name + "<") != std::string::npos) shown.push_back(name);
    EXPECT_EQ(shown, c.expected) << c.path;
  }
  // The heading of the sorted column is marked and sorts the other way when clicked.
  auto sorted = Html("/list/Заказы?sort=Комментарий&dir=asc");
  // The sorted heading carries ▲ for ascending and links to the same column descending. The
  // unsorted default marks Дата with ▼, matching the newest-first opening order.
  EXPECT_NE(sorted.find("?sort=Комментарий&amp;dir=desc&amp;q=\">Комментарий&nbsp;▲</a>"), std::string::npos) << sorted;
  EXPECT_NE(Html("/list/Заказы").find(">Дата&nbsp;▼</a>"), std::string::npos);
  // A joined field name may break between its words in a narrow column; an amount's column
  // is marked as one.
  EXPECT_NE(sorted.find("<th class=\"list-number\"><a class=\"sort-link\" href=\"/list/Заказы?sort=СуммаДокумента&amp;dir=asc&amp;q=\">Сумма<wbr>Документа</a></th>"),
            std::string::npos);
}

// Manager's row condition lets through the order carrying his login and the one carrying his full
// name from the configuration, and hides the third. The later-inserted row is listed above the
// earlier one.
TEST_F(List, RowLevelConditionShowsOwnRecordsNewestFirstAndSearchesIds) {
  int64_t first = Insert("Заказы", Record{{"Менеджер", Value("manager")}, {"Комментарий", Value("первый")}});
  Insert("Заказы", Record{{"Менеджер", Value("someone")}, {"Комментарий", Value("чужой")}});
  int64_t third = Insert("Заказы", Record{{"Менеджер", Value("Смирнов")}, {"Комментарий", Value("третий")}});
  auto body = Html("/list/Заказы", "manager");
  EXPECT_EQ(RowCount(body), 2);
  EXPECT_EQ(body.find("чужой"), std::string::npos);
  EXPECT_LT(body.find("третий"), body.find("первый"));
  // A numeric query matches the record id, so searching for the third order's id returns that
  // single row.
  auto by_id = Html("/list/Заказы?q=" + std::to_string(third), "manager");
  EXPECT_EQ(RowCount(by_id), 1);
  EXPECT_NE(by_id.find("data-id=\"" + std::to_string(third) + "\""), std::string::npos);
  // Searching for the word stored in the visible order's Комментарий is expected to return no
  // rows.
  EXPECT_EQ(RowCount(Html("/list/Заказы?q=%D0%BF%D0%B5%D1%80%D0%B2%D1%8B%D0%B9", "manager")), 0);  // «первый»
  EXPECT_EQ(RowCount(Html("/list/Заказы", "admin")), 3);
  // A page number whose offset no integer holds shows an empty page.
  auto far = Page("/list/Заказы?p=900000000000000000", "manager");
  ASSERT_TRUE(far);
  EXPECT_EQ(far->status, 200);
  EXPECT_EQ(RowCount(far->body), 0);
  (void)first;
}

TEST_F(List, DecoratesNumbersAmountsFilesAndRegisterDocuments) {
  // The posted flag selects the check icon and its title, an unposted order gets the draft pencil,
  // and the second number's angle brackets must arrive escaped.
  Insert("Заказы", Record{{"Номер", Value("З-0001")}, {"_posted", Value(1)}, {"СуммаДокумента", Value("1234,5")}});
  Insert("Заказы", Record{{"Номер", Value("З-<2>")}, {"СуммаДокумента", Value("много")}});
  auto body = Html("/list/Заказы");
  EXPECT_NE(body.find("title=\"Документ проведен\"><i class=\"bi bi-check-circle-fill me-1\"></i>З-0001"),
            std::string::npos);
  EXPECT_NE(body.find("title=\"Черновик (не проведен)\"><i class=\"bi bi-pencil-square me-1\"></i>З-&lt;2&gt;"),
            std::string::npos);
  // An amount written with a decimal comma is shown with a point and two decimals, so 1234,5
  // becomes 1234.50. Text that is not a number passes through unchanged.
  EXPECT_NE(body.find(">1234.50<"), std::string::npos);
  EXPECT_NE(body.find(">много<"), std::string::npos);

  // A file field holding a JSON array with one path is marked as having files attached, and an
  // empty array is marked as having no photo.
  Insert("Товары", Record{{"Наименование", Value("С фото")}, {"Фото", Value("[\"/uploads/a.png\"]")}});
  Insert("Товары", Record{{"Наименование", Value("Без фото")}, {"Фото", Value("[]")}});
  auto goods = Html("/list/Товары");
  EXPECT_NE(goods.find("title=\"Файлы прикреплены\""), std::string::npos);
  EXPECT_NE(goods.find("title=\"Нет фото\""), std::string::npos);

  // A register row carrying parent_type and parent_id links its Документ text to that document's
  // form, with the text escaped inside the link.
  Insert("Остатки", Record{{"Документ", Value("Заказ <1>")}, {"parent_type", Value("Заказы")},
                            {"parent_id", Value(1)}, {"_type", Value(1)}, {"Количество", Value(2)}});
  auto journal = Html("/list/Остатки");
  EXPECT_NE(journal.find("<a href=\"/form/Заказы/1\""), std::string::npos);
  EXPECT_NE(journal.find("Заказ &lt;1&gt;</a>"), std::string::npos);
}

// Each heading of Проводки must appear exactly once, and an underscore in a name offers a line
// break. The account values land in plain cells.
TEST_F(List, AJournalThatDeclaresItsAccountsHasOneColumnForEach) {
  Insert("Проводки", Record{{"_type", Value(0)}, {"debit_acc", Value("41")}, {"credit_acc", Value("60")},
                             {"Сумма", Value(100)}});
  auto body = Html("/list/Проводки");
  EXPECT_EQ(RowCount(body), 1);
  for (const char* column : {"Документ", "debit_<wbr>acc", "credit_<wbr>acc", "Сумма"})
    EXPECT_EQ(Occurrences(body, std::string("\">") + column + "</a></th>"), 1) << column;
  EXPECT_NE(body.find("<td>41</td>"), std::string::npos);
  EXPECT_NE(body.find("<td>60</td>"), std::string::npos);
}

TEST_F(List, StoredMarkupIsShownAsText) {
  // A stored name holding a link tag must come out as escaped text, never as live markup.
  Insert("Склады", Record{{"Наименование", Value("<a href=\"javascript:alert(1)\">x</a>")}});
  auto body = Html("/list/Склады");
  EXPECT_EQ(body.find("<a href=\"javascript:alert(1)\""), std::string::npos);
  EXPECT_NE(body.find("&lt;a href="), std::string::npos);
}

// admin sees the create, delete, print, create-on-basis, edit, CSV import and export actions,
// while reader keeps only the edit-form link. operator gets create-on-basis only for Отгрузка,
// which his role may add, and not for Склады, which it may only read.
TEST_F(List, ActionsFollowRights) {
  int64_t id = Insert("Заказы", Record{{"Менеджер", Value("manager")}});
  auto admin = Html("/list/Заказы");
  std::string key = std::to_string(id);
  EXPECT_NE(admin.find("href=\"/form/Заказы\">+ Создать"), std::string::npos);
  EXPECT_NE(admin.find("/delete/Заказы/" + key), std::string::npos);
  EXPECT_NE(admin.find("/print/Заказы/" + key), std::string::npos);
  EXPECT_NE(admin.find("/form/Отгрузка?base=Заказы&amp;base_id=" + key), std::string::npos);
  EXPECT_NE(admin.find("/form/Склады?base=Заказы"), std::string::npos);
  EXPECT_NE(admin.find("/form/Заказы/" + key), std::string::npos);
  EXPECT_NE(admin.find("Импорт из CSV"), std::string::npos);
  EXPECT_NE(admin.find("/export/Заказы"), std::string::npos);

  auto reader = Html("/list/Заказы", "reader");
  EXPECT_EQ(reader.find("+ Создать"), std::string::npos);
  EXPECT_EQ(reader.find("/delete/Заказы/"), std::string::npos);
  EXPECT_EQ(reader.find("Создать на основании"), std::string::npos);
  EXPECT_NE(reader.find("/form/Заказы/" + key), std::string::npos);

  auto op = Html("/list/Заказы", "operator");  // may create Отгрузка, not Склады
  EXPECT_NE(op.find("/form/Отгрузка?base=Заказы"), std::string::npos);
  EXPECT_EQ(op.find("/form/Склады?base=Заказы"), std::string::npos);
}

// An unknown object gives 404 with exactly this body, and an object the role cannot read gives 403
// naming it. A report's name is rendered by the report page, whose single query row shows as 1.00.
TEST_F(List, RefusalsAndReports) {
  auto missing = Page("/list/Нет");
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "Объект 'Нет' не найден.");
  auto forbidden = Page("/list/Отгрузка", "reader");
  EXPECT_EQ(forbidden->status, 403);
  EXPECT_NE(forbidden->body.find("Отгрузка"), std::string::npos);
  auto report = Page("/list/Продажи");  // handed over to the report page
  EXPECT_EQ(report->status, 200);
  EXPECT_NE(report->body.find("<title>Отчёт: Продажи - VORN</title>"), std::string::npos);
  EXPECT_NE(report->body.find("<td>1.00</td>"), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
