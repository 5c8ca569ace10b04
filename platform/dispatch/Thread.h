#pragma once

#include <functional>
#include <thread>

// Starts a thread that runs `work`. The same as std::thread, except that a thread sanitizer sees the
// start: the C++ runtime starts threads in its own code, which the sanitizer does not watch, so
// `work` is handed over through an atomic release that the new thread acquires first.
std::thread startThread(std::function<void()> work);
