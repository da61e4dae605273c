// The limits of configured logic keep the deepest run a configuration can ask for within the
// smallest thread stack the system runs on (1 MiB, the default of a thread on Windows).
#include <pthread.h>

#include <gmock/gmock.h>

#include "engine/limits.h"
#include "engine/procedure.h"
#include "logic_fixture.h"

namespace vorn::test {
namespace {

// AddressSanitizer surrounds every local with guard zones, which makes each frame several
// times larger than in the program as shipped.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kFrameGrowth = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kFrameGrowth = 4;
#else
constexpr size_t kFrameGrowth = 1;
#endif
#else
constexpr size_t kFrameGrowth = 1;
#endif

void RunOnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kFrameGrowth * 1024 * 1024);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

class LimitsTest : public LogicTest {};

TEST_F(LimitsTest, DeepestStatementsAndExpressionsFitASmallStack) {
  // Each call nests four statement lists and evaluates a condition as deep as the evaluator
  // allows, so the run reaches the statement nesting limit with a full expression on top.
  std::string deep = "1";
  for (int i = 0; i < limits::kMaxExpressionDepth - 2; ++i) deep += " + 0";
  ASSERT_TRUE(GlobalRegistry().Register(
      Procedure("Вглубь", {If(deep, {If("1", {If("1", {Call("Вглубь", "")})})})})));
  Result<Value> result;
  RunOnSmallStack([&] { result = ExecuteProcedura("Вглубь", {}); });
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().message, ::testing::HasSubstr("превышена допустимая глубина вложенности операторов"));
}

}  // namespace
}  // namespace vorn::test
