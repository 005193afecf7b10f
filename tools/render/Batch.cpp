/*
 * Renders many input files at once by running this same program once per file as a child process,
 * at most a set number at a time, each with its standard output and standard error sent into pipes
 * the parent reads. runBatch checks the options and the output names, builds one Job per input,
 * then loops: it starts children up to the limit, polls every open pipe for up to 500 ms, parses
 * progress lines, reaps each child once both its pipes have closed, and redraws a one-line
 * progress display on a terminal. A handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT, installed
 * before the first child starts, stops the running children before the batch itself dies. The exit
 * code is 0 only when every file rendered.
 */
#include "Batch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so each child gets this process's environment.
extern char** environ;

namespace hollowtide::render
{

namespace
{
// Children are this same program and print their errors with the same prefix, which failureOf
// strips before reporting them again under the parent's prefix.
constexpr const char* errorPrefix = "hollowtide_render: error: ";

// pid stays -1 until a spawn succeeds; a pipe field is -1 when it was never opened or has been
// closed; finished is set once the child is reaped or could not be started.
struct Job
{
    juce::File input, output;
    pid_t pid = -1;
    int progressPipe = -1, messagePipe = -1;
    std::string progressText, messageText;
    double fraction = 0.0;
    bool finished = false, succeeded = false;
};

/** The renders running, for a signal that stops the batch to stop them too: each removes
    its temporary file as it ends. Sized before the handler is installed; a slot is 0 when
    no render runs in it. */
std::unique_ptr<std::atomic<pid_t>[]> runningRenders;
// Slot i belongs to jobs[i]: runBatch writes a job's pid into the slot at its position in the
// vector and writes 0 back once the job is reaped.
size_t runningRenderSlots = 0;

// All children are signalled before any is waited for, so they stop side by side rather than one
// after another. Restoring the default action and raising the signal again makes this process end
// with that same signal, as it would have with no handler.
void stopRendersAndStop (int signalNumber)
{
    for (size_t i = 0; i < runningRenderSlots; ++i)
        if (const pid_t pid = runningRenders[i]; pid > 0)
            ::kill (pid, signalNumber);
    for (size_t i = 0; i < runningRenderSlots; ++i)
        if (const pid_t pid = runningRenders[i]; pid > 0)
            while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR) {}
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

// The array is filled with zeros before any handler is installed, so a signal that arrives early
// finds only empty slots. sa_flags stays 0, with no SA_RESTART, so these signals interrupt
// blocking calls with EINTR; the read, poll and waitpid calls below retry or tolerate that.
void stopRendersOnSignals (size_t slots)
{
    runningRenders.reset (new std::atomic<pid_t>[slots]);
    for (size_t i = 0; i < slots; ++i)
        runningRenders[i] = 0;
    runningRenderSlots = slots;

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        struct sigaction action {};
        action.sa_handler = stopRendersAndStop;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }
}

// Returns 1 so that a caller can write "return reportError (...)" as its exit code.
int reportError (const juce::String& message)
{
    std::cerr << errorPrefix << message << std::endl;
    return 1;
}

/** Starts this program on one file, with its progress and its messages in pipes of ours. */
bool start (Job& job, const RenderOptions& options, juce::String& error)
{
    // Close-on-exec keeps later children from inheriting these pipe ends; the copies dup2 makes on
    // the child's standard output and error do not carry that flag, so the render still sees them.
    int progress[2], messages[2];
    if (::pipe2 (progress, O_CLOEXEC) != 0)
    {
        error = juce::String (std::strerror (errno));
        return false;
    }
    if (::pipe2 (messages, O_CLOEXEC) != 0)
    {
        error = juce::String (std::strerror (errno));
        ::close (progress[0]);
        ::close (progress[1]);
        return false;
    }

    // The child gets its own input, an explicit output path and the shared per-file arguments, and
    // is marked as a batch member.
    juce::StringArray args { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                             job.input.getFullPathName(), "-o", job.output.getFullPathName() };
    args.addArray (options.perFileArguments);
    args.add ("--batch-member");

    // argv points into these strings, so storage must outlive the posix_spawn call.
    std::vector<std::string> storage;
    for (const auto& arg : args)
        storage.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, progress[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, messages[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // posix_spawn returns its error number instead of setting errno, hence strerror (result)
    // below.
    const auto result = ::posix_spawn (&job.pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent closes its write ends whether or not the spawn worked; without that, the read
    // ends would never reach end of file when the child exits, and the job would never be reaped.
    posix_spawn_file_actions_destroy (&actions);
    ::close (progress[1]);
    ::close (messages[1]);

    if (result != 0)
    {
        error = juce::String (std::strerror (result));
        ::close (progress[0]);
        ::close (messages[0]);
        return false;
    }

    job.progressPipe = progress[0];
    job.messagePipe = messages[0];
    return true;
}

/** Reads what a pipe has; false once it is closed. */
bool drain (int& fd, std::string& text)
{
    // One read per call, at most 4096 bytes. Text is kept only while the buffer holds fewer than
    // 65536 bytes, so it can reach 65535 + 4096 = 69631; past that, data is still read and dropped
    // so the child never blocks on a full pipe.
    char buffer[4096];
    const auto got = ::read (fd, buffer, sizeof (buffer));
    if (got > 0)
    {
        if (text.size() < 65536)
            text.append (buffer, (size_t) got);
        return true;
    }
    // End of file or any other error closes the pipe and sets fd to -1, which removes it from
    // polling and lets runBatch reap the job.
    if (got < 0 && errno == EINTR)
        return true;
    ::close (fd);
    fd = -1;
    return false;
}

/** The last complete "progress <done> <total>" line, as a fraction. */
void readProgress (Job& job)
{
    // With no newline yet, there is no complete line, and the text waits for more.
    const auto end = job.progressText.rfind ('\n');
    if (end == std::string::npos)
        return;
    const auto begin = job.progressText.rfind ('\n', end == 0 ? 0 : end - 1);
    const auto line = juce::String (job.progressText.substr (begin == std::string::npos ? 0 : begin + 1, end));
    const auto parts = juce::StringArray::fromTokens (line, " ", "");
    // The line must have exactly three tokens, the first being "progress" and the total above 0:
    // "progress 250 1000" gives 0.25; anything else leaves the fraction unchanged.
    if (parts.size() == 3 && parts[0] == "progress" && parts[2].getLargeIntValue() > 0)
        job.fraction = (double) parts[1].getLargeIntValue() / (double) parts[2].getLargeIntValue();
    // Everything through the last newline is dropped, so text after it stays for the next read.
    job.progressText.erase (0, end + 1);
}

juce::String failureOf (const Job& job, int status)
{
    // Only the last line of the child's standard error is reported: "hollowtide_render: error:
    // cannot open x" becomes "cannot open x".
    auto message = juce::String (job.messageText).trim();
    message = juce::StringArray::fromLines (message)[juce::StringArray::fromLines (message).size() - 1];
    if (message.startsWith (errorPrefix))
        message = message.substring ((int) std::strlen (errorPrefix));
    // With nothing printed, the message comes from the wait status: the terminating signal's
    // number, or a plain failure for a non-zero exit.
    if (message.isEmpty())
        message = WIFSIGNALED (status) ? "the render stopped with signal " + juce::String (WTERMSIG (status))
                                       : "the render failed";
    return message;
}
} // namespace

int runBatch (const RenderOptions& options)
{
    // Every check here comes before any child starts, so a bad combination renders nothing.
    if (options.outputToStdout)
        return reportError ("several inputs cannot be written to standard output; -o names a folder");
    if (options.output != juce::File() && ! options.output.isDirectory())
        return reportError ("with several inputs, -o names a folder that exists: " + options.output.getFullPathName());

    // With no format given, outputs are WAV.
    const auto type = options.format.value_or (FileType::wav);
    if (type == FileType::flac && options.sampleFormat == SampleFormat::float32)
        return reportError ("FLAC holds 16 or 24-bit samples: --bits 32f is for WAV output");

    std::vector<Job> jobs;
    std::map<juce::String, juce::File> outputsTaken;
    for (const auto& input : options.inputs)
    {
        Job job;
        job.input = input;
        // With -o, "take.wav" becomes folder/take plus the format's extension; without it,
        // take-hollowtide plus the extension beside the input.
        job.output = options.output != juce::File()
                         ? options.output.getChildFile (input.getFileNameWithoutExtension() + extensionFor (type))
                         : input.getSiblingFile (input.getFileNameWithoutExtension() + "-hollowtide" + extensionFor (type));

        // Two inputs of the same name would write one file; an output that is another input
        // of the batch would be overwritten while it is read.
        const auto taken = outputsTaken.find (job.output.getFullPathName());
        if (taken != outputsTaken.end())
            return reportError (input.getFullPathName() + " and " + taken->second.getFullPathName()
                                + " would both be written to " + job.output.getFullPathName());
        for (const auto& other : options.inputs)
            if (other == job.output)
                return reportError ("the result of " + input.getFullPathName() + " would replace the input "
                                    + other.getFullPathName());

        outputsTaken[job.output.getFullPathName()] = input;
        jobs.push_back (job);
    }

    // A jobs option of 0 or less means one render per CPU, and at least one.
    const auto atATime = options.jobs > 0 ? options.jobs : juce::jmax (1, juce::SystemStats::getNumCpus());
    // The progress line is redrawn in place with carriage returns, which only makes sense on a
    // terminal.
    const bool showProgress = ! options.quiet && ::isatty (STDERR_FILENO);
    if (! options.quiet)
        std::cout << "Hollowtide offline render: " << jobs.size() << " files, " << juce::jmin ((int) jobs.size(), atATime)
                  << " at a time" << std::endl;

    // jobs is not resized after this, so the slot index &job - jobs.data() and the Job pointers
    // kept in owners stay valid.
    stopRendersOnSignals (jobs.size());
    size_t next = 0, running = 0, failed = 0, done = 0;
    juce::String lastProgressLine;

    while (done < jobs.size())
    {
        // A job that cannot start counts as done and failed at once, and the next one is tried in
        // the same pass.
        while (running < (size_t) atATime && next < jobs.size())
        {
            auto& job = jobs[next++];
            juce::String error;
            if (start (job, options, error))
            {
                runningRenders[(size_t) (&job - jobs.data())] = job.pid;
                ++running;
                continue;
            }
            job.finished = true;
            ++done;
            ++failed;
            reportError (job.input.getFullPathName() + ": cannot start a render: " + error);
        }

        // Rebuilt on each pass from the pipes that are still open, each entry paired with its job
        // and its kind.
        std::vector<pollfd> fds;
        std::vector<std::pair<Job*, bool>> owners; // the job, and whether the fd is its progress pipe
        for (auto& job : jobs)
        {
            if (job.progressPipe >= 0) { fds.push_back ({ job.progressPipe, POLLIN, 0 }); owners.push_back ({ &job, true }); }
            if (job.messagePipe >= 0)  { fds.push_back ({ job.messagePipe, POLLIN, 0 });  owners.push_back ({ &job, false }); }
        }

        // With no pipe open, poll is skipped; EINTR just ends this wait early.
        if (! fds.empty() && ::poll (fds.data(), fds.size(), 500) < 0 && errno != EINTR)
            return reportError ("waiting for the renders failed: " + juce::String (std::strerror (errno)));

        for (size_t i = 0; i < fds.size(); ++i)
        {
            // POLLHUP and POLLERR are handled too, so a closed pipe is read, sees end of file and
            // is closed.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            auto& job = *owners[i].first;
            if (owners[i].second)
            {
                drain (job.progressPipe, job.progressText);
                readProgress (job);
            }
            else
            {
                drain (job.messagePipe, job.messageText);
            }
        }

        for (auto& job : jobs)
        {
            // A child is only reaped once both of its pipes have closed; this waitpid then blocks
            // until it exits.
            if (job.finished || job.pid < 0 || job.progressPipe >= 0 || job.messagePipe >= 0)
                continue;

            int status = 0;
            while (::waitpid (job.pid, &status, 0) < 0 && errno == EINTR) {}
            // Clearing the slot keeps the signal handler from signalling or waiting on a reaped
            // process.
            runningRenders[(size_t) (&job - jobs.data())] = 0;
            job.finished = true;
            job.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
            --running;
            ++done;

            // The progress line is blanked out before any result is printed, so the two do not run
            // together.
            if (showProgress && lastProgressLine.isNotEmpty())
                std::cerr << "\r" << juce::String::repeatedString (" ", lastProgressLine.length()) << "\r" << std::flush;
            lastProgressLine = {};

            if (job.succeeded)
            {
                if (! options.quiet)
                    std::cout << "  rendered:    " << job.output.getFullPathName() << std::endl;
            }
            else
            {
                ++failed;
                reportError (job.input.getFullPathName() + ": " + failureOf (job, status));
            }
        }

        if (showProgress)
        {
            // Finished jobs count as 1 and running ones as their fraction: with four files, two
            // finished, one at 0.5 and one at 0, the sum is 2.5 and the line shows 62 %.
            double sum = 0.0;
            for (const auto& job : jobs)
                sum += job.finished ? 1.0 : job.fraction;
            const auto line = "  progress:    " + juce::String (done) + " of " + juce::String (jobs.size()) + " files done, "
                            + juce::String ((int) (100.0 * sum / (double) jobs.size())) + " %";
            // The terminal is only rewritten when the text changes.
            if (line != lastProgressLine)
                std::cerr << "\r" << line << std::flush;
            lastProgressLine = line;
        }
    }

    if (showProgress && lastProgressLine.isNotEmpty())
        std::cerr << "\r" << juce::String::repeatedString (" ", lastProgressLine.length()) << "\r" << std::flush;

    if (! options.quiet)
        std::cout << "  done:        " << (jobs.size() - failed) << " of " << jobs.size() << " files rendered"
                  << (failed > 0 ? " (" + juce::String (failed) + " failed)" : juce::String()) << std::endl;
    // A single failed file makes the whole batch exit with 1.
    return failed == 0 ? 0 : 1;
}

} // namespace hollowtide::render
