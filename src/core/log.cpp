#include "core/log.h"

#include <iostream>
#include <mutex>
#include <unordered_map>

#include "core/datetime.h"

namespace vorn {
namespace {

std::mutex& OutputMutex() {
  static std::mutex mu;
  return mu;
}

const char* TagColour(std::string_view tag) {
  static const std::unordered_map<std::string_view, const char*> colours = {
      {"ENGINE", "34"},   {"PARSER OK", "32"}, {"PARSER WARN", "33"}, {"STORAGE", "36"},
      {"SYS", "90"},      {"INFO", "32"},      {"DEBUG", "33"},       {"CRON", "35"},
      {"CRON OK", "32"},  {"ERROR", "31"},     {"LOGIC ERROR", "31"}, {"CRITICAL", "31"},
      {"CRON ERROR", "31"}, {"CRASH", "31"},
  };
  auto it = colours.find(tag);
  return it == colours.end() ? "0" : it->second;
}

}  // namespace

std::string StampedLine(std::string_view tag, std::string_view message) {
  DateTime now = Now();
  std::string stamp = FormatDateTime(now, "%Y-%m-%d %H:%M:%S");
  if (tag == "SYS" || tag == "DEBUG") {
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", now.nanos / 1'000'000);
    stamp += ms;
  }
  std::string line = "[\x1b[36m" + stamp + "\x1b[0m] [\x1b[" + TagColour(tag) + "m";
  line += tag;
  line += "\x1b[0m] ";
  line += message;
  return line;
}

void PrintLine(std::string_view line) {
  std::lock_guard lock(OutputMutex());
  std::cout << line << '\n' << std::flush;
}

void LogStamped(std::string_view tag, std::string_view message) { PrintLine(StampedLine(tag, message)); }

void LogPlain(std::string_view tag, std::string_view message) {
  std::string line = "[";
  line += tag;
  line += "] ";
  line += message;
  PrintLine(line);
}

}  // namespace vorn
