#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// "On the main queue": runs `block` on the main thread's event loop, on a later turn, from any thread.
void dispatchToMainThread(std::function<void()> block);

// The same, for a block that belongs to `receiver`: it runs only if `receiver` still exists when its
// turn comes, so the block may use the receiver without checking. Make the pointer on the thread that
// owns the receiver (the main thread); copies of it may travel to other threads.
void dispatchToMainThread(QPointer<const QObject> receiver, std::function<void()> block);

// Runs `block` on the main thread after `seconds`.
void dispatchAfter(double seconds, std::function<void()> block);

// The same, for a block that belongs to `receiver`: dropped when `receiver` is gone by then (the
// pointer as for dispatchToMainThread).
void dispatchAfter(double seconds, QPointer<const QObject> receiver, std::function<void()> block);

bool isMainThread();
