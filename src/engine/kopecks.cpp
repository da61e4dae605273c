#include <cmath>

#include <fmt/format.h>

#include "core/log.h"
#include "engine/expression.h"
#include "engine/logic.h"
#include "engine/money.h"
#include "engine/posting.h"

namespace vorn {
namespace {

// The value's text form read as an amount; 0 when it is no number.
double AmountOf(const Value& value) { return parseAmount(ToText(value)).value_or(0); }

// The quantity column: the last column named "Количество" or "НормоЧасы", when the table
// part also has "Цена" and "Сумма".
const FieldMetadata* QuantityColumn(const TablePartMetadata& part) {
  bool price = false, amount = false;
  const FieldMetadata* quantity = nullptr;
  for (const auto& column : part.Columns) {
    price = price || column.Name == "Цена";
    amount = amount || column.Name == "Сумма";
    if (column.Name == "Количество" || column.Name == "НормоЧасы") quantity = &column;
  }
  return price && amount ? quantity : nullptr;
}

}  // namespace

Status checkAndFixKopecks(const Value& data, const ObjectMetadata& object) {
  if (!data.IsRecord()) return Ok();
  Record& record = data.AsRecord();
  for (const auto& part : object.TableParts) {
    // A part without the columns of an amount is left alone, its rows not even copied.
    const FieldMetadata* quantity = QuantityColumn(part);
    if (!quantity) continue;
    auto it = record.find(part.Name);
    if (it == record.end()) continue;
    ValueList rows = recordRows(it->second);
    if (rows.empty()) continue;

    double given = 0, computed = 0;
    for (const auto& item : rows) {
      Record& row = item.AsRecord();
      double price = RoundKopecks(AmountOf(Get(row, "Цена")));
      double count = RoundTo(AmountOf(Get(row, quantity->Name)), 3);
      double amount = AmountOf(Get(row, "Сумма"));
      row["Цена"] = Value(price);
      row[quantity->Name] = Value(count);
      row["Сумма"] = Value(amount);
      given += amount;
      computed += RoundKopecks(price * count);
    }
    double difference = RoundKopecks(RoundKopecks(given) - RoundKopecks(computed));
    if (std::fabs(difference) > 0.05)
      return Fail(fmt::format("Ошибка округления: невязка {:.2f} ₽ в таблице '{}'. Проверьте цены и количество.",
                              difference, part.Name));
    if (std::fabs(difference) > 0) {
      Record& last = rows.back().AsRecord();
      double before = AmountOf(Get(last, "Сумма"));
      double after = RoundKopecks(before - difference);
      last["Сумма"] = Value(after);
      LogPlain("Engine", fmt::format("Метод 'на последнюю строку': скорректировано {:.2f} ₽ в ТЧ '{}' (было {:.2f}, стало {:.2f})",
                                     difference, part.Name, before, after));
    }
    it->second = Value(std::move(rows));
  }
  return Ok();
}

}  // namespace vorn
