#pragma once

#include <csignal>

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that a command that has the history store
// open closes it before such a signal ends the process: a signal that came in the meantime takes
// effect (as usual) when this object ends. Make it before any thread starts, so that every thread
// holds them back.
class DeferredTermination {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

private:
    sigset_t m_previous;
};
