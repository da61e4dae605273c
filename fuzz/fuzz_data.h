#pragma once
// The data the template fuzzers render with: texts (markup and Cyrillic among them),
// numbers, a truth value, a date, a list of records and a nested record, under the names
// the default configuration's documents use.
#include "core/value.h"

namespace vorn::fuzz {

inline Value SampleData() {
  Record row{{"Товар", "Стол <b>дубовый</b>"}, {"Количество", 3.0}, {"Цена", 1500.5}, {"Сумма", 4501.5}};
  Record org{{"Наименование", "ООО \"Ромашка\" & Ко"}, {"ИНН", "7701234567"}};
  Record document{{"id", int64_t{7}},
                  {"Номер", "СЧ-0001"},
                  {"Дата", DateTime{}},
                  {"Организация", Value(org)},
                  {"Контрагент", "<script>alert(1)</script>"},
                  {"СуммаДокумента", 123456.78},
                  {"Проведен", true},
                  {"Пусто", Value()},
                  {"Товары", Value::RecordList({row, row})},
                  {"Числа", Value(ValueList{Value(1), Value(2.5), Value("три")})}};
  Record data = document;
  data["Документ"] = Value(document);
  data["Items"] = Value::RecordList({row, row, row});
  data["N"] = Value(5);
  return Value(std::move(data));
}

}  // namespace vorn::fuzz
