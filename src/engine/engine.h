#pragma once
// The engine: loads the configuration file through the registered parser and brings the
// loaded model to life (schema synchronisation, scheduler).
#include <string>
#include <vector>

#include "core/error.h"
#include "engine/scheduler.h"
#include "metadata/registry.h"

namespace vorn {

// What the last load of the configuration found, for the administrators' desktop and the
// check of a file from the command line. Filled by LoadFile before anything is served.
struct LoadReport {
  std::string path;
  std::vector<std::string> errors;    // the reading failure or the syntax errors; any makes limited mode
  std::vector<std::string> warnings;  // "строка %d: ..." of text whose meaning is probably not the intended one
  std::vector<std::string> critical;  // the configuration loads but the system cannot be used
};

struct Engine {
  Registry& registry;
  // Started by Run; runs the scheduled jobs until the engine is dropped.
  Scheduler scheduler;
  LoadReport lastLoad;

  // Reads and parses the configuration file. Objects parsed before and after a syntax
  // error stay registered; the error "ошибки синтаксического анализа" reports that there
  // were any (each printed on the console). Anything but a regular file is refused
  // unopened (a named pipe would block the start for good). Ends with one summary line of
  // the counts of errors and warnings, after a CRITICAL line when no user can sign in.
  Status LoadFile(const std::string& path);
  // Synchronises the schema of every stored object kind and starts the scheduler (a new
  // one on each call, replacing the previous).
  void Run();
};

Engine NewEngine(Registry& registry);

// The process-wide engine used by the route table; null before start-up creates it.
Engine* ProcessEngine();
void SetProcessEngine(Engine* engine);

}  // namespace vorn
