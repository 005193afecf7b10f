#pragma once

#include <cstddef>
#include <vector>

namespace hollowtide::engine
{

/** Ring of floats that lines the dry signal up with the oversampled wet
    signal: write every sample, read a fractional number of samples back. */
class DryCompensationDelay
{
public:
    /** Makes room for rings of up to maxSize floats, so that prepare does not allocate. */
    void reserve (int maxSize) { ring.reserve ((std::size_t) (maxSize < 1 ? 1 : maxSize)); }

    /** Sets the ring to newSize floats (at least 1), zeroed, and restarts it; allocates
        only beyond what reserve made room for. */
    void prepare (int newSize)
    {
        size = newSize < 1 ? 1 : newSize;
        ring.assign ((std::size_t) size, 0.0f);
        writeIndex = 0;
    }

    /** Linear interpolation between the taps i - 1 and i around writeIndex - L,
        so the value read lies L + 1 samples back. */
    float read (float L) const noexcept
    {
        float p = (float) writeIndex - L;

        if (p >= (float) size)
            p = p - (float) size;

        if (p < 0.0f)
            p = p + (float) size;

        const int i = (int) p;
        const int a = wrap (i - 1);
        const int b = wrap (i);
        const float f = p - (float) i;
        return (1.0f - f) * ring[(std::size_t) a] + f * ring[(std::size_t) b];
    }

    void write (float x) noexcept
    {
        // writeIndex only ever runs from 0 to size, so this is writeIndex mod size
        // without a division on every sample.
        const int j = writeIndex >= size ? writeIndex - size : writeIndex;
        ring[(std::size_t) j] = x;
        writeIndex = j + 1;
    }

    int getSize() const noexcept { return size; }

private:
    int wrap (int i) const noexcept
    {
        // The taps lie within one ring length of [0, size): no division needed then.
        if (i >= 0 && i < size)
            return i;
        if (i < 0 && i >= -size)
            return i + size;
        if (i >= size && i < 2 * size)
            return i - size;
        i %= size;
        return i < 0 ? i + size : i;
    }

    int size = 1;
    int writeIndex = 0;
    std::vector<float> ring = std::vector<float> (1, 0.0f);
};

} // namespace hollowtide::engine
