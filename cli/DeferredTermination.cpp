/*
 * Blocks the three termination signals on construction, keeping the previous mask, and restores
 * exactly that mask on destruction.
 */
#include "cli/DeferredTermination.h"

#include <pthread.h>

DeferredTermination::DeferredTermination()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

DeferredTermination::~DeferredTermination()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
