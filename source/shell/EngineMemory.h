#pragma once

#include "engine/BbdChannel.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

namespace orvalis
{

/** The delay memories an HQ switch needs, made and freed off the audio thread. The engine
    holds memories for the rate it runs at only (HQ's, at twice the host rate, are twice as
    large); a switch to the other rate swaps in a set made beforehand for it, and the set
    then carries the memories given up back to be freed. Threads: service and clear on any
    thread but the audio thread (they lock against each other), exchangeInto on the audio
    thread (it neither locks, allocates nor frees). */
class EngineMemories
{
public:
    using BbdChannel = hollowtide::engine::BbdChannel;
    using Memory = hollowtide::engine::BbdLine::Memory;

    /** Memories for the two channels' two lines at one engine rate. */
    struct Set
    {
        double rate = 0.0;
        Memory lines[2][2];  // [channel][line]
    };

    EngineMemories() = default;
    ~EngineMemories() { clear(); }

    /** Frees the sets given back, and makes a set ready for `wantedRate` unless one is (a set
        for another rate is freed); a wantedRate of 0 frees a ready set too. Any thread but
        the audio thread. */
    void service (double wantedRate);

    /** Swaps the channels' memories with the ready set when it was made for `rate`; the set,
        holding the memories given up, goes back to be freed by the next service. False (and
        nothing changed) when no set for the rate is ready. The channels must then be
        prepared for `rate`. Audio thread. */
    bool exchangeInto (BbdChannel (&channels)[2], double rate) noexcept;

    /** True when memories were given back that no service has freed yet. Any thread. */
    bool holdsGivenBack() const noexcept;

    /** Frees every set. Not while the audio thread may run exchangeInto (prepareToPlay). */
    void clear();

    /** Bytes held in sets (ready or given back), besides the channels' own. Any thread but
        the audio thread. */
    size_t bytesHeld();

private:
    static constexpr int givenBackSlots = 4;

    std::mutex serviceLock;
    std::atomic<Set*> ready { nullptr };
    std::atomic<Set*> givenBack[givenBackSlots] {};
    /** A set the audio thread could not give back (every slot full): it tries again at the
        next exchange. The audio thread's alone. */
    Set* waitingToGoBack = nullptr;

    /** Puts a set into a free slot; false when all are taken. */
    bool giveBack (Set* set) noexcept;

    JUCE_DECLARE_NON_COPYABLE (EngineMemories)
};

/** One thread per process that runs the services asked for from threads that must not
    allocate (the audio thread): a request sets the client's flag and posts a semaphore,
    which neither locks nor allocates. Clients register while they live; the thread stops
    when the last one goes (hold it with a juce::SharedResourcePointer). */
class EngineMemoryWorker
{
public:
    struct Client
    {
        virtual ~Client() = default;
        /** Runs on the worker's thread. */
        virtual void serviceEngineMemory() = 0;
        std::atomic<bool> serviceWanted { false };
    };

    EngineMemoryWorker();
    ~EngineMemoryWorker();

    /** Not from the audio thread. remove waits for a service of the client that is running. */
    void add (Client& client);
    void remove (Client& client);

    /** Asks for client's service on the worker's thread. Any thread; lock- and allocation-free. */
    void request (Client& client) noexcept;

private:
    void run();

    std::mutex clientsLock;
    std::vector<Client*> clients;
    sem_t wakeUp;
    std::atomic<bool> running { true };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (EngineMemoryWorker)
};

} // namespace orvalis
