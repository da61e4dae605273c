#pragma once
// How configured objects map onto database tables: the naming that storage creates the
// tables by, and that the configuration parser checks for two declarations sharing a table.
#include <string>
#include <string_view>
#include <vector>

#include "metadata/metadata.h"

namespace vorn {

// Whether the records of an object of `type` are kept as register movements ("Журнал_" + name).
bool IsRegisterKind(const std::string& type);

// The table of an object of `type` named `name`: "Журнал_" + name for a register or an
// accounting journal, the name itself otherwise.
std::string ObjectTableName(const std::string& name, const std::string& type);

// The table of table part `part` of object `owner`: "owner_part".
std::string TablePartTableName(const std::string& owner, const std::string& part);

// `name` as SQLite compares table and column names: ASCII letters in lower case, every other
// character as it is (so «Имя» and «ИМЯ» are two names, «Name» and «NAME» one).
std::string SqlNameKey(std::string_view name);

// The tables schema synchronisation makes for `object`: its own and one per table part of a
// collection or document; none for kinds that keep no records.
std::vector<std::string> TablesOf(const ObjectMetadata& object);

}  // namespace vorn
