/*
 * Keeps the current animation duration in one global; each Scope saves the value it replaces and
 * puts it back when destroyed, so scopes nest.
 */
#include "toolkit/KZAnimationContext.h"

namespace {
double g_currentDuration = KZAnimationContext::kDefaultDuration;
} // namespace

double KZAnimationContext::currentDuration()
{
    return g_currentDuration;
}

KZAnimationContext::Scope::Scope(double duration)
    : m_previous(g_currentDuration)
{
    g_currentDuration = duration;
}

KZAnimationContext::Scope::~Scope()
{
    g_currentDuration = m_previous;
}
