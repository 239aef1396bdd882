// The library's one search: its searching state and its worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace grepper {

class SearchState {
public:
    ~SearchState();
    bool Searching() const;
    void SetSearching(bool on);
    // Waits for the worker of an earlier search, then starts the work on a new one, searching.
    void Start(std::function<void()> work);

private:
    std::atomic<bool> searching_{false};
    std::atomic<bool> done_{true};
    std::thread worker_;
};

SearchState& State();

} // namespace grepper
