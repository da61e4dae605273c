#pragma once
// The engine: loads the configuration file through the registered parser and brings the
// loaded model to life (schema synchronisation, scheduler).
#include <string>

#include "core/error.h"
#include "engine/scheduler.h"
#include "metadata/registry.h"

namespace vorn {

struct Engine {
  Registry& registry;
  // Started by Run; runs the scheduled jobs until the engine is dropped.
  Scheduler scheduler;

  // Reads and parses the configuration file. Objects parsed before and after a syntax
  // error stay registered; the error "ошибки синтаксического анализа" reports that there
  // were any (each printed on the console).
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
