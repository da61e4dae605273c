# The libraries of the Windows program, under the names the Linux build finds them by.
# scripts/build-windows fetches and prepares them in VORN_WINDOWS_DEPS:
#   include/      httplib.h, and copies of the fmt and nlohmann headers (header-only)
#   sqlite/       sqlite3.c and sqlite3.h, the amalgamation built from the source package
# ICU and OpenSSL have no Windows builds here: the Unicode functions come from our own
# tables (core/unicode_portable.h) and outgoing HTTPS is refused.
if(NOT VORN_WINDOWS_DEPS)
  message(FATAL_ERROR "VORN_WINDOWS_DEPS is not set: build the Windows program with scripts/build-windows")
endif()
enable_language(C)
set(deps ${VORN_WINDOWS_DEPS})

# localtime_r and gmtime_r from MinGW's time.h.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

add_library(vorn_sqlite3 STATIC ${deps}/sqlite/sqlite3.c)
target_include_directories(vorn_sqlite3 SYSTEM PUBLIC ${deps}/sqlite)
# The same threading and row-change hook as Debian's build; no loadable extensions.
target_compile_definitions(vorn_sqlite3 PUBLIC SQLITE_THREADSAFE=1 SQLITE_ENABLE_PREUPDATE_HOOK PRIVATE SQLITE_OMIT_LOAD_EXTENSION)
set_target_properties(vorn_sqlite3 PROPERTIES COMPILE_OPTIONS "-w")
add_library(SQLite::SQLite3 ALIAS vorn_sqlite3)

add_library(vorn_headers INTERFACE)
target_include_directories(vorn_headers SYSTEM INTERFACE ${deps}/include)
add_library(fmt::fmt ALIAS vorn_headers)
add_library(nlohmann_json::nlohmann_json ALIAS vorn_headers)
target_compile_definitions(vorn_headers INTERFACE FMT_HEADER_ONLY)

add_library(vorn_httplib INTERFACE)
target_link_libraries(vorn_httplib INTERFACE vorn_headers ws2_32 crypt32)
# Windows 10 and later.
target_compile_definitions(vorn_httplib INTERFACE _WIN32_WINNT=0x0A00)
add_library(PkgConfig::HTTPLIB ALIAS vorn_httplib)

add_library(vorn_nothing INTERFACE)
foreach(name ICU::uc ICU::i18n OpenSSL::SSL)
  add_library(${name} ALIAS vorn_nothing)
endforeach()
# SHA-256 and the constant-time comparison under OpenSSL's names, over Windows' own CNG.
add_library(vorn_windows_crypto INTERFACE)
target_include_directories(vorn_windows_crypto INTERFACE ${PROJECT_SOURCE_DIR}/src/platform/windows_openssl)
target_link_libraries(vorn_windows_crypto INTERFACE bcrypt)
add_library(OpenSSL::Crypto ALIAS vorn_windows_crypto)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
# GoogleTest from the sources Debian's libgtest-dev ships (it names its targets GTest::*).
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The cross build compiles the files of its largest folders in groups, one compiler run per
# group, which saves most of the time spent on the shared headers (it runs in CI). Files
# whose file-local names clash with another file's stay on their own.
function(vorn_windows_unity)
  set_target_properties(vorn_dsl vorn_engine vorn_storage vorn_templating vorn_web
                        PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(file print/print_functions.cpp pages/report_params.cpp pages/report_page.cpp pages/csv_export.cpp
               pages/csv_import.cpp pages/upload.cpp pages/delete_page.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/web/${file} DIRECTORY ${PROJECT_SOURCE_DIR}/src
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vorn_windows_unity)
