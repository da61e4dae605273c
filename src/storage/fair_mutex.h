#pragma once
// A mutex that hands itself to waiters in arrival order. The write lock uses it: with
// std::mutex a thread that saves in a loop takes the lock again before the woken waiter
// runs, and single saves wait for hundreds of milliseconds behind it.
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vorn::storage {

class FairMutex {
 public:
  void lock() {
    std::unique_lock guard(mu_);
    if (!held_ && waiters_.empty()) {
      held_ = true;
      return;
    }
    Waiter self;
    waiters_.push_back(&self);
    self.cv.wait(guard, [&] { return self.granted; });
  }

  void unlock() {
    std::lock_guard guard(mu_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    next->granted = true;  // ownership passes directly: held_ stays true
    next->cv.notify_one();
  }

 private:
  struct Waiter {
    std::condition_variable cv;
    bool granted = false;
  };
  std::mutex mu_;
  bool held_ = false;
  std::deque<Waiter*> waiters_;
};

}  // namespace vorn::storage
