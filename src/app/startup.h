#pragma once
// The start-up sequence, step by step, relative to a working directory `base` (the
// process's current directory in production, a temporary folder in tests).
#include <chrono>
#include <filesystem>
#include <string>

#include "app/backups.h"
#include "engine/engine.h"

namespace vorn::app {

inline constexpr const char* kDataDir = "data";
inline constexpr const char* kConfigDir = "dsl_scripts";
inline constexpr const char* kConfigFile = "main.vorn";
inline constexpr const char* kDatabaseFile = "vorn.db";
inline constexpr int kPort = 8080;
// How long an orderly stop waits for the requests in flight, and for everything.
inline constexpr std::chrono::milliseconds kRequestsFinishWait{5000};
inline constexpr std::chrono::seconds kShutdownLimit{15};

// Program initialisation: registers the configuration parser, the statement handlers and
// the built-in functions into `registry`.
void RegisterComponents(Registry& registry);

// Creates the data and configuration folders and restores the built-in default
// configuration when the configuration file is missing (an existing file, even an empty
// one, is never replaced).
void PrepareEnvironment(const std::filesystem::path& base);

// Opens the database "data/vorn.db" under `base`; prints the critical error and returns
// false when it cannot be opened.
bool OpenDatabase(const std::filesystem::path& base);

// Loads the configuration and, when it loaded, runs the engine and lists the registered
// collections and documents. Returns false in limited mode (the load failed).
bool LoadConfiguration(Engine& engine, const std::filesystem::path& base);

// The orderly end of the serving process: no new requests and no new scheduled jobs, the
// scheduler and the daily backups stopped, the requests in flight finished (waiting at most
// kRequestsFinishWait), the write-ahead log written back into the database and the database
// closed.
void StopServing(Engine& engine, DailyBackups& backups);

// "." joined with the relative path the way the console shows it ("./dsl_scripts/main.vorn").
std::string PathText(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace vorn::app
