/*
 * Hands delay memories for an engine rate between a service thread and the audio thread through
 * atomic pointers. service, under a lock, frees given-back sets and leaves a set for the wanted
 * rate in ready. exchangeInto takes that set, swaps its lines with the channels', and drops the
 * set, now holding the old memories, into a free slot. EngineMemoryWorker runs the services on one
 * thread woken by a semaphore.
 */
#include "shell/EngineMemory.h"

#include <algorithm>

namespace orvalis
{

void EngineMemories::service (double wantedRate)
{
    const std::lock_guard<std::mutex> guard (serviceLock);

    for (auto& slot : givenBack)
        delete slot.exchange (nullptr);

    // A set the audio thread has not taken yet is the service's to replace.
    Set* set = ready.exchange (nullptr);

    // Ready was taken out above, so the audio thread cannot swap in a set deleted here. Sets are
    // made only for rates above 0, so a wantedRate of 0 deletes any set.
    if (set != nullptr && set->rate != wantedRate)
    {
        delete set;
        set = nullptr;
    }

    if (set == nullptr && wantedRate > 0.0)
    {
        set = new Set();
        set->rate = wantedRate;
        const auto entries = (size_t) BbdChannel::memoryEntriesFor (wantedRate);
        for (auto& channel : set->lines)
            for (auto& line : channel)
                line.assign (entries, 0.0f);  // every page touched here, none first on the audio thread
    }

    ready.store (set);
}

bool EngineMemories::exchangeInto (BbdChannel (&channels)[2], double rate) noexcept
{
    // Until a set left over from an earlier call finds a slot, ready is left alone and stays for a
    // later call.
    if (waitingToGoBack != nullptr && giveBack (waitingToGoBack))
        waitingToGoBack = nullptr;

    // Every slot taken: no exchange until a service has freed one.
    if (waitingToGoBack != nullptr)
        return false;

    Set* set = ready.exchange (nullptr);
    if (set == nullptr)
        return false;

    // Made for another rate: it goes to be freed.
    const bool wanted = set->rate == rate;

    if (wanted)
        for (int c = 0; c < 2; ++c)
            channels[c].exchangeMemories (set->lines[c]);

    // A set for another rate is given back unused, not put into ready again; with every slot full
    // it waits for the next call.
    if (! giveBack (set))
        waitingToGoBack = set;

    return wanted;
}

bool EngineMemories::giveBack (Set* set) noexcept
{
    for (auto& slot : givenBack)
    {
        Set* expected = nullptr;
        // Only an empty slot is claimed, never one the service has not freed yet.
        if (slot.compare_exchange_strong (expected, set))
            return true;
    }
    return false;
}

bool EngineMemories::holdsGivenBack() const noexcept
{
    return std::any_of (std::begin (givenBack), std::end (givenBack), [] (const auto& slot) { return slot.load() != nullptr; });
}

void EngineMemories::clear()
{
    const std::lock_guard<std::mutex> guard (serviceLock);
    delete ready.exchange (nullptr);
    for (auto& slot : givenBack)
        delete slot.exchange (nullptr);
    delete waitingToGoBack;
    waitingToGoBack = nullptr;
}

size_t EngineMemories::bytesHeld()
{
    const std::lock_guard<std::mutex> guard (serviceLock);
    size_t bytes = 0;
    const auto add = [&bytes] (const Set* set)
    {
        if (set != nullptr)
            for (const auto& channel : set->lines)
                for (const auto& line : channel)
                    bytes += line.capacity() * sizeof (float);
    };

    add (ready.load());
    for (const auto& slot : givenBack)
        add (slot.load());
    return bytes;
}

//==============================================================================
EngineMemoryWorker::EngineMemoryWorker()
{
    sem_init (&wakeUp, 0, 0);
    thread = std::thread ([this] { run(); });
}

EngineMemoryWorker::~EngineMemoryWorker()
{
    running = false;
    // Wakes run so that it finishes its pass and leaves the loop; the thread is joined before
    // sem_destroy, since it may still be waiting.
    sem_post (&wakeUp);
    thread.join();
    sem_destroy (&wakeUp);
}

void EngineMemoryWorker::add (Client& client)
{
    const std::lock_guard<std::mutex> guard (clientsLock);
    clients.push_back (&client);
}

void EngineMemoryWorker::remove (Client& client)
{
    const std::lock_guard<std::mutex> guard (clientsLock);
    clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
}

void EngineMemoryWorker::request (Client& client) noexcept
{
    // Only the change from false posts, so requests made before the service runs share one post.
    if (! client.serviceWanted.exchange (true))
        sem_post (&wakeUp);
}

void EngineMemoryWorker::run()
{
    while (running)
    {
        // sem_wait may fail early, for instance when a signal interrupts it, so it is retried.
        while (sem_wait (&wakeUp) != 0)
        {
        }

        // Held through each service, which is how remove waits for a running one.
        const std::lock_guard<std::mutex> guard (clientsLock);
        for (auto* client : clients)
            if (client->serviceWanted.exchange (false))
                client->serviceEngineMemory();
    }
}

} // namespace orvalis
