// Where the core writes: a caller's buffer of fixed capacity, or a vector
// that grows. Either way the hot path is a pointer compare and a store; the
// end may be pulled in to a limit, so a damaged stream cannot write past the
// size its header gives.
#pragma once

#include "core/Core.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

namespace zarvo::core {

class TOutput {
public:
    TOutput(std::uint8_t* dst, std::size_t cap) noexcept : base(dst), cap(cap), p(dst), end(dst + cap) {}
    explicit TOutput(std::vector<std::uint8_t>& v) noexcept : vec(&v)
    {
        v.clear();
        Rebase(0);
    }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    std::size_t Used() const noexcept { return static_cast<std::size_t>(p - base); }
    const std::uint8_t* Data() const noexcept { return base; }

    // No byte past Used() + n is written from here on (SIZE_MAX: no limit
    // but the capacity). Growth stops there too.
    void Limit(std::size_t n) noexcept
    {
        limit = n > SIZE_MAX - Used() ? SIZE_MAX : Used() + n;
        end = base + std::min(cap, limit);
    }

    // A guess at what is coming: room reserved now to spare copies later.
    // (Reserved only: the bytes are set as they are reached, while they are
    // in the cache anyway.)
    void Expect(std::size_t n) noexcept
    {
        if (!vec)
            return;
        try {
            vec->reserve(Used() + std::min(n, limit - Used()));
        } catch (...) {
            // Growth will find out.
        }
        Rebase(Used());
    }

    void Put(std::uint8_t b) noexcept
    {
        if (p == end) [[unlikely]] {
            if (!Grow(1, true)) {
                over = true;
                return;
            }
        }
        *p++ = b;
    }

    // The same as n Puts of b[0..n), a piece at a time: what fits is kept,
    // and the rest marks the output over.
    void Put(const std::uint8_t* b, std::size_t n) noexcept
    {
        while (n > 0) {
            if (p == end && !Grow(1, true)) [[unlikely]] {
                over = true;
                return;
            }
            const std::size_t k = std::min(n, static_cast<std::size_t>(end - p));
            std::memcpy(p, b, k);
            p += k;
            b += k;
            n -= k;
        }
    }

    // Room for n bytes at the current end, or null (nothing marked).
    std::uint8_t* Room(std::size_t n) noexcept
    {
        return static_cast<std::size_t>(end - p) < n && !Grow(n, false) ? nullptr : p;
    }
    void Commit(std::size_t n) noexcept { p += n; }

    bool Write(const void* bytes, std::size_t n) noexcept
    {
        if (n == 0)
            return true;
        std::uint8_t* to = static_cast<std::size_t>(end - p) < n && !Grow(n, true) ? nullptr : p;
        if (!to) {
            over = true;
            return false;
        }
        std::memcpy(to, bytes, n);
        p += n;
        return true;
    }

    // Bytes that could not go: past the limit, the capacity, or memory.
    bool Over() const noexcept { return over; }
    void ClearOver() noexcept
    {
        over = false;
        failure = TError::None;
    }
    // Why the last write failed when it did not meet the limit.
    TError Failure() const noexcept { return failure; }
    // Gives a vector its final length.
    void Finish() noexcept
    {
        if (vec)
            vec->resize(Used());
    }

private:
    // `record`: a failure for want of room is the caller's to report.
    bool Grow(std::size_t n, bool record) noexcept
    {
        const std::size_t used = Used();
        if (n > limit - used)
            return false; // the limit: the caller knows what it stands for
        if (!vec) {
            if (record)
                failure = TError::DstTooSmall;
            return false;
        }
        // The vector's length follows the writing a step ahead; its capacity
        // doubles when it must.
        constexpr std::size_t Step = 64 * 1024;
        const std::size_t want = std::max(used + n, std::min(limit, used + Step));
        try {
            if (want > vec->capacity())
                vec->reserve(std::max(want, 2 * vec->capacity()));
            vec->resize(want);
        } catch (const std::bad_alloc&) {
            failure = record ? TError::Write : failure;
            return false;
        } catch (const std::length_error&) {
            failure = record ? TError::Write : failure;
            return false;
        }
        Rebase(used);
        return true;
    }

    void Rebase(std::size_t used) noexcept
    {
        base = vec->data();
        cap = vec->size();
        p = base + used;
        end = base + std::min(cap, limit);
    }

    std::vector<std::uint8_t>* vec = nullptr;
    std::uint8_t* base = nullptr;
    std::size_t cap = 0;
    std::size_t limit = SIZE_MAX;
    std::uint8_t* p = nullptr;
    std::uint8_t* end = nullptr;
    bool over = false;
    TError failure = TError::None;
};

// The caller's bytes, read in place.
struct TMemorySource {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::size_t missed = 0; // reads asked past the end

    bool Get(std::uint8_t& b) noexcept
    {
        if (p == end) [[unlikely]] {
            ++missed;
            return false;
        }
        b = *p++;
        return true;
    }
    std::size_t Take(std::uint8_t* to, std::size_t n) noexcept
    {
        const std::size_t k = std::min(n, static_cast<std::size_t>(end - p));
        if (k) {
            std::memcpy(to, p, k);
            p += k;
        }
        return k;
    }
    // The bytes left, lent to the LZH decoder, which reads them a word at a
    // time and takes what it used.
    std::span<const std::uint8_t> Buffered() const noexcept { return {p, static_cast<std::size_t>(end - p)}; }
    void Skip(std::size_t n) noexcept { p += n; }
};

} // namespace zarvo::core
