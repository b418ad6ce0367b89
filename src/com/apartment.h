// A single-threaded COM apartment: one thread that initialises COM, runs the jobs given to
// it one at a time, and pumps window messages while it waits (as an apartment thread must,
// for objects that live in another process).
#pragma once
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kf::com {

class Apartment {
 public:
  Apartment();
  ~Apartment();  // runs the jobs already given, then ends the thread
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  // Runs job on the apartment's thread and waits for it; an exception it throws is thrown here.
  void Run(const std::function<void()>& job);

 private:
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
    bool done = false;
  };
  void Loop();
  std::mutex mutex_;
  std::condition_variable doneCv_;
  std::deque<Job*> jobs_;
  bool quit_ = false;
  HANDLE wake_;
  std::thread thread_;
};

}  // namespace kf::com
