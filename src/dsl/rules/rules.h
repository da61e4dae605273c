#pragma once
// The declaration rules of the configuration language, one file per keyword, named by
// transliteration. Every rule follows the contract in dsl/rule_table.h. Top-level rules
// take the parser; member rules also take the object under construction and append to it.
// A rule is reachable once registered in rules/registration.cpp.
#include <string>
#include <string_view>

#include "dsl/parser.h"
#include "metadata/metadata.h"

namespace vorn::dsl {

// --- Top-level declarations (registered by keyword kind) ---
void ParseNastroyki(Parser& p);         // НАСТРОЙКИ
void ParseKonstanty(Parser& p);         // КОНСТАНТЫ
void ParseKolleksiya(Parser& p);        // КОЛЛЕКЦИЯ
void ParseDokument(Parser& p);          // ДОКУМЕНТ
void ParseZhurnal(Parser& p);           // ЖУРНАЛ
void ParsePlanSchetov(Parser& p);       // ПЛАН_СЧЕТОВ
void ParseShemaDannyh(Parser& p);       // СХЕМА_ДАННЫХ
void ParseRol(Parser& p);               // РОЛЬ
void ParsePolzovatel(Parser& p);        // ПОЛЬЗОВАТЕЛЬ
void ParseMenu(Parser& p);              // МЕНЮ
void ParsePodsistema(Parser& p);        // ПОДСИСТЕМА
void ParseZhurnalRaschetov(Parser& p);  // ЖУРНАЛ_РАСЧЕТОВ: reserved, skipped
void ParsePravilaRaschetov(Parser& p);  // ПРАВИЛА_РАСЧЕТОВ: reserved, skipped
void ParseObmen(Parser& p);             // ОБМЕН: reserved, skipped
void ParseProcedura(Parser& p);         // ПРОЦЕДУРА
void ParseForma(Parser& p);             // ФОРМА
void ParseOtchyot(Parser& p);           // ОТЧЁТ
void ParseShablon(Parser& p);           // ШАБЛОН
void ParseRaspisanie(Parser& p);        // РАСПИСАНИЕ
void ParseApi(Parser& p);               // API

// --- Members of documents, collections and forms (registered by word where another
// block reaches them through CallMember) ---
void ParseLogika(Parser& p, ObjectMetadata& owner);      // ЛОГИКА
void ParseDvizhenie(Parser& p, ObjectMetadata& owner);   // ДВИЖЕНИЕ (posting rule)
void ParseKnopka(Parser& p, ObjectMetadata& owner);      // КНОПКА
void ParseGruppa(Parser& p, ObjectMetadata& owner);      // ГРУППА
void ParseVkladka(Parser& p, ObjectMetadata& owner);     // ВКЛАДКА
void ParseKolonki(Parser& p, ObjectMetadata& owner);     // КОЛОНКИ
// ПОЛЕ, ПОЛЯ, ТЕКСТОВОЕ_ПОЛЕ: a header field, plus its "field_" layout element.
void ParsePole(Parser& p, ObjectMetadata& owner);
// ТАБЛИЧНАЯЧАСТЬ ... КОНЕЦ: a table part, plus its "table_" layout element.
void ParseTablichnayaChast(Parser& p, ObjectMetadata& owner);
// АВТОНУМЕРАЦИЯ 'template' [ПОЛЕ name].
void ParseAutonumer(Parser& p, ObjectMetadata& owner);

// --- Shared pieces (rules/helpers.cpp) ---
// Object names that must be identifiers. NameAfterKeyword: advances past the keyword; if
// the token is not an IDENT, records the error for it and returns false (the keyword is
// consumed, the wrong token stays current). ExpectName: tests the lookahead with
// ExpectPeek; on failure consumes the keyword and returns false. On success both leave
// the name current.
bool NameAfterKeyword(Parser& p);
bool ExpectName(Parser& p);
// Takes the current Literal as a name, whatever its kind, and advances.
std::string parseName(Parser& p);
// Reads a type word at the current token into field.Type and field.RefTo (see helpers.cpp).
void parseDataType(Parser& p, FieldMetadata& field);
// The rest of a field or column after its keyword: name (any token), type word,
// ОБЯЗАТЕЛЬНОЕ, ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ value.
void parseFieldBody(Parser& p, FieldMetadata& field);
// The form element type of a field or table column ("TEXTAREA", "DATE", "SELECT", ...).
std::string FieldElementType(const FieldMetadata& field);
// `text` without leading and trailing `c` characters.
std::string TrimChars(const std::string& text, char c);
// Block ends: "КОНЕЦ" by kind, or by upper-cased Literal; both also at the end of input.
bool AtBlockEnd(const Parser& p);
bool AtWordEnd(const Parser& p);
// Whether the current token cannot be taken as a name (ILLEGAL or the end of input).
bool AtNameRefused(const Parser& p);
// Skips one INDENT if it is current.
void SkipIndent(Parser& p);
// At the end of the input, where the block opened on `line` should have found `end_word`:
// warns that the block swallowed the rest of the text.
void WarnIfUnclosed(Parser& p, int line, std::string_view block, std::string_view end_word);
// Registers a declared object; a name already taken drops the declaration, as specified,
// with a warning naming the declaration's `line`. A table of the object that an earlier
// declaration's records already use (Журнал_X beside register X, O_P beside table part P of
// O, names differing in ASCII case only) is said in a warning; both stay registered.
void RegisterDeclared(Parser& p, const ObjectMetadata& object, int line);
// Whether `name` is one of the columns that storage keeps for itself in the table of an
// object of `object_type` ("id", and "_posted" of a document) or of a table part ("id",
// "parent_id"; pass an empty type). Compared the way SQLite compares column names.
bool IsSystemColumn(const std::string& object_type, const std::string& name);
// Refuses, with a syntax error naming `line`, a field of a collection or document, or a
// column of a table part (`table_kind` empty), named like a system column; and, with a
// warning, a field of any object with a table (registers and charts of accounts too) whose
// column name repeats one of `declared`, since a second column of one name fails the
// creation of the table. Objects without a table of their own accept any name.
bool AcceptFieldName(Parser& p, const std::string& table_kind, const std::vector<FieldMetadata>& declared,
                     const std::string& name, int line);
// Prints a stamped "PARSER OK" line.
void LogParserOk(const std::string& message);

}  // namespace vorn::dsl
