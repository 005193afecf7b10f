#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

/** A small tmpfs mounted over a folder for the object's lifetime, to make writes fail the
    way they fail for users: a read-only file system, or a full disk. Tests run as root,
    and root ignores permission bits, so a read-only folder alone would not do.

    Where mounting is not permitted (no privileges, a container without the right to
    mount), isMounted() is false and whyNot() says why: the test then skips. */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& folderToUse, int sizeInKiB = 64) : folder (folderToUse)
    {
        folder.createDirectory();
        options = "size=" + juce::String (sizeInKiB) + "k,mode=0755";
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0)
            mounted = true;
        else
            reason = std::strerror (errno);
    }

    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return mounted; }
    juce::String whyNot() const { return "cannot mount a tmpfs here: " + reason; }

    /** From now on every write below the folder fails with "Read-only file system". */
    bool makeReadOnly()
    {
        return mounted
            && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                        options.toRawUTF8()) == 0;
    }

    /** Takes up all the space left, so the next write fails with "No space left on device". */
    void fill() const
    {
        const juce::MemoryBlock block (4096, true);
        juce::FileOutputStream out (folder.getChildFile ("filler"));
        for (int i = 0; i < 4096 && out.getStatus().wasOk(); ++i)
            if (! out.write (block.getData(), block.getSize()))
                break;
        out.flush();
    }

private:
    juce::File folder;
    juce::String options, reason;
    bool mounted = false;
};
