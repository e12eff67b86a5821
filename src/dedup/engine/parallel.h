// Runs work on a few threads at once; an exception thrown by any of them reaches
// the caller once all have ended.
#pragma once
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace chenglan {

// The cores to use when nobody says: the machine's, at least one.
unsigned DefaultThreads();

// Calls work(i) for i in [0, count), each on its own thread (0 on the caller's).
template <class Work>
void ParallelFor(size_t count, Work&& work) {
  if (count == 0) return;
  std::vector<std::exception_ptr> errors(count);
  auto guarded = [&](size_t i) {
    try {
      work(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<size_t> here{0};  // what no new thread could be had for runs on this one
  threads.reserve(count - 1);
  for (size_t i = 1; i < count; ++i) {
    try {
      threads.emplace_back(guarded, i);
    } catch (const std::system_error&) {
      here.push_back(i);
    }
  }
  for (size_t i : here) guarded(i);
  for (auto& t : threads) t.join();
  for (auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace chenglan
