/*
 * Runs callers' work on one dedicated COM apartment thread. Run queues a pointer to a Job on its
 * own stack, wakes the thread with an auto-reset event and blocks on doneCv_ until Loop marks the
 * job done. Loop takes jobs one at a time under mutex_. While the queue is empty it waits on the
 * event and dispatches window messages.
 */
#include "com/apartment.h"

#include <objbase.h>

#include <stdexcept>

#include "com/win_text.h"

namespace kf::com {

Apartment::Apartment() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  if (!wake_) throw std::runtime_error("cannot create an event for the COM apartment");
  thread_ = std::thread([this] { Loop(); });
}

Apartment::~Apartment() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  SetEvent(wake_);
  if (thread_.joinable()) thread_.join();
  CloseHandle(wake_);
}

void Apartment::Run(const std::function<void()>& work) {
  // The queue holds this stack Job's address, which stays valid because Run does not return before
  // done is set. Calling Run from the apartment's own thread would wait on itself.
  Job job{&work, nullptr, false};
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(&job);
  }
  SetEvent(wake_);
  std::unique_lock lock(mutex_);
  doneCv_.wait(lock, [&] { return job.done; });
  if (job.error) std::rethrow_exception(job.error);
}

void Apartment::Loop() {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (;;) {
    Job* job = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!jobs_.empty()) {
        job = jobs_.front();
        jobs_.pop_front();
      } else if (quit_) {
        // quit_ ends the loop only once the queue is empty, so jobs given before destruction still
        // run.
        break;
      }
    }
    if (job) {
      try {
        // If COM failed to start, every job fails with this error instead of running.
        if (FAILED(init)) throw std::runtime_error("COM cannot start on this thread: " + HresultText(init));
        (*job->work)();
      } catch (...) {
        job->error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        job->done = true;
      }
      doneCv_.notify_all();
      continue;
    }
    // Wait for a job, handing on the messages that calls into other apartments need (only
    // when there are some: each look costs a call into the system, dearly so under Wine).
    if (MsgWaitForMultipleObjects(1, &wake_, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
}

}  // namespace kf::com
