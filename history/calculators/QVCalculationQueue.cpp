#include "history/calculators/QVCalculationQueue.h"

#include "platform/dispatch/Background.h"

#include <deque>
#include <mutex>
#include <utility>

struct QVCalculationQueue::State {
    struct Request {
        std::uint64_t number;
        Work work;
        Delivery delivery;
    };

    State(QString name, std::atomic<int>& inFlight) : name(std::move(name)), inFlight(inFlight) {}

    const QString name;
    std::atomic<int>& inFlight;
    // The number of the newest request; a result of an older one is stale.
    std::atomic<std::uint64_t> latest{0};
    // Main thread only: false once the queue's owner is gone.
    bool alive = true;

    std::mutex mutex;   // guards the two below
    std::deque<Request> waiting;
    bool workerRunning = false;
};

namespace {

using State = QVCalculationQueue::State;

// The worker: takes the newest waiting request (older ones are stale and never run), runs it and
// posts its result, until nothing waits any more.
void drain(const std::shared_ptr<State>& state)
{
    for (;;) {
        State::Request request;
        {
            std::lock_guard lock(state->mutex);
            if (state->waiting.empty()) {
                state->workerRunning = false;
                return;
            }
            const auto skipped = static_cast<int>(state->waiting.size()) - 1;
            request = std::move(state->waiting.back());
            state->waiting.clear();
            state->inFlight -= skipped;
        }
        QVCalculationResult result;
        if (state->latest == request.number)
            result = request.work();
        dispatchToMainThread([state, number = request.number, delivery = std::move(request.delivery),
                              result = std::move(result)] {
            if (state->alive && state->latest == number && delivery)
                delivery(result);
        });
        --state->inFlight;
    }
}

} // namespace

QVCalculationQueue::QVCalculationQueue(QString name, std::atomic<int>& inFlight)
    : m_state(std::make_shared<State>(std::move(name), inFlight))
{
}

QVCalculationQueue::~QVCalculationQueue()
{
    m_state->alive = false;
}

void QVCalculationQueue::addRequest(Work work, Delivery delivery)
{
    const std::uint64_t number = ++m_state->latest;
    ++m_state->inFlight;
    bool startWorker = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->waiting.push_back({number, std::move(work), std::move(delivery)});
        startWorker = !m_state->workerRunning;
        m_state->workerRunning = true;
    }
    if (!startWorker)
        return;
    runInBackground(m_state->name, [state = m_state] { drain(state); });
}
