/*
 * Gives each test a fresh SQLite database in its own temporary folder, with a fixed trading model
 * defined in it. The model has three collections, a stock register that refuses negative balances,
 * an accounting journal, and two documents sharing one goods table part. SetUp runs the base
 * setup, then connects, then defines the model. TearDown disconnects before the base teardown, in
 * reverse order. Tests read an object's definition back by name through Metadata.
 */
#pragma once
// A fresh SQLite database in a temporary folder with a small trading model: goods and
// warehouses, a stock register under balance control, an accounting journal, and the
// documents that post into them.
#include <string>
#include <vector>

#include "logic_fixture.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace vorn::test {

class DatabaseTest : public LogicTest {
 protected:
  // Define runs only after the connection to the database in dir is open.
  void SetUp() override {
    LogicTest::SetUp();
    ConnectFresh(dir);
    Define(Model());
  }
  // TearDown runs before members are destroyed, so the temporary folder outlives the connection.
  void TearDown() override {
    storage::Disconnect();
    LogicTest::TearDown();
  }

  // Goods, warehouses and suppliers; the register "ОстаткиТоваров" (stock, no negative
  // balance); the journal "Хозрасчетный"; the documents "Поступление" (receipt) and
  // "Реализация" (sale) with the table part "Товары".
  static std::vector<ObjectMetadata> Model() {
    auto goods = Object("Номенклатура", object_type::kCollection, {Field("Наименование", data_type::kString)});
    auto stores = Object("Склады", object_type::kCollection, {Field("Наименование", data_type::kString)});
    auto suppliers = Object("Контрагенты", object_type::kCollection, {Field("Наименование", data_type::kString)});
    // Склад and Товар are the dimensions the balance is kept by, and Количество is the resource
    // summed across them.
    auto stock = Object("ОстаткиТоваров", object_type::kRegister,
                        {Dimension("Склад"), Dimension("Товар"), Resource("Количество"),
                         Field("Дата", data_type::kDateTime), Field("Документ", data_type::kString),
                         Field("Комментарий", data_type::kString), Field("Цена", data_type::kNumber)});
    // Turns on balance control for the stock register, so outflows exceeding the balance can be
    // refused.
    stock.ForbiddenNegative = true;
    auto ledger = Object("Хозрасчетный", object_type::kAccJournal,
                         {Resource("Сумма"), Field("СубконтоДт1", data_type::kString), Field("Дата", data_type::kDateTime),
                          Field("Документ", data_type::kString), Field("Содержание", data_type::kString)});
    TablePartMetadata rows;
    rows.Name = "Товары";
    rows.Columns = {Field("Товар", data_type::kRef, "Номенклатура"), Field("Количество", data_type::kNumber),
                    Field("Цена", data_type::kNumber), Field("Сумма", data_type::kNumber)};
    // Both documents get the same header fields and a copy of the one table part defined above;
    // they differ only in their movements.
    auto document = [&](std::string name, std::vector<MovementMetadata> movements) {
      auto object = Object(std::move(name), object_type::kDocument,
                           {Field("Номер", data_type::kString), Field("Дата", data_type::kDateTime),
                            Field("Склад", data_type::kRef, "Склады"), Field("Поставщик", data_type::kRef, "Контрагенты"),
                            Field("Сумма", data_type::kNumber)});
      object.TableParts = {rows};
      object.Movements = std::move(movements);
      return object;
    };
    // A source prefixed with "Товары." takes a column of each table row. A quoted text such as
    // 'Поступление товаров' is written as it stands.
    auto receipt = document("Поступление",
                            {Movement("ОстаткиТоваров", "ПРИХОД",
                                      {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}}),
                             Movement("Хозрасчетный", "ПРОВОДКА",
                                      {{"Сумма", "Сумма"}, {"СубконтоДт1", "Поставщик"}, {"Содержание", "'Поступление товаров'"}})});
    // Index 1 is the ledger movement, so this index must follow the order of the list above.
    receipt.Movements[1].DebitAccount = "41";
    receipt.Movements[1].CreditAccount = "60";
    // The sale writes only an outflow from stock, which is what balance control can refuse.
    auto sale = document("Реализация", {Movement("ОстаткиТоваров", "РАСХОД",
                                                 {{"Склад", "Склад"}, {"Товар", "Товары.Товар"},
                                                  {"Количество", "Товары.Количество"}})});
    return {goods, stores, suppliers, stock, ledger, receipt, sale};
  }

  // Find is dereferenced unchecked, so the name must be one defined in the model. The definition
  // is returned by value, so a test may change its copy without affecting the registry.
  ObjectMetadata Metadata(const std::string& name) { return *GlobalRegistry().Find(name); }

  TempDir dir;
};

}  // namespace vorn::test
