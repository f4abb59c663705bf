// The queue between a report and the thread that reads it: blocks copied
// in under a mutex, taken out in order, the writer waiting while the queue
// is full and the reader while it is empty.
#include "report/tap_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "error/check.h"

namespace rt {

struct TapThread::Flow {
  static constexpr size_t kBlocksQueued = 16;

  void put(std::string_view b) {
    std::unique_lock lock(mutex);
    room.wait(lock, [&] { return queue.size() < kBlocksQueued || stopped; });
    if (stopped) return;
    queue.emplace_back(b);
    ready.notify_one();
  }
  std::string_view take() {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return !queue.empty() || ended; });
    if (queue.empty()) return {};
    current = std::move(queue.front());
    queue.pop_front();
    room.notify_one();
    return current;
  }
  void end() {
    {
      std::lock_guard lock(mutex);
      ended = true;
    }
    ready.notify_all();
    if (thread.joinable()) thread.join();
  }
  void done() {
    {
      std::lock_guard lock(mutex);
      stopped = true;
      queue.clear();
    }
    room.notify_all();
  }
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopped = ended = true;
      queue.clear();
    }
    room.notify_all();
    ready.notify_all();
    if (thread.joinable()) thread.join();
  }

  std::mutex mutex;
  std::condition_variable ready, room;
  std::deque<std::string> queue;
  std::string current;  // the block the body holds
  bool ended = false, stopped = false;
  std::thread thread;
  int cleanup = 0;  // the error check's clean-up that stops the thread
};

TapThread::TapThread(std::function<void(const Blocks& next)> body)
    : flow_(std::make_unique<Flow>()) {
  Flow* f = flow_.get();
  f->thread = std::thread([f, body = std::move(body)] {
    body([f] { return f->take(); });
    // A body that returns early (it could not go on) takes no more blocks:
    // the report goes on without it.
    f->done();
  });
  // A run that stops on an error ends the program: the thread stops first,
  // so that nothing of it runs while the program's objects go.
  f->cleanup = add_cleanup([f] { f->stop(); });
}

TapThread::~TapThread() {
  remove_cleanup(flow_->cleanup);
  flow_->stop();
}

Report::Tap TapThread::tap() {
  return [f = flow_.get()](std::string_view bytes) { f->put(bytes); };
}

void TapThread::end() {
  flow_->end();
}

}  // namespace rt
