// Byte streams. Read and Write return the count moved or a negative value on
// failure; Seek returns the new position or a negative value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    // The whole length from the start; negative when it cannot be told.
    virtual std::int64_t Size();

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
};

// A growable stream held in memory.
class TMemoryStream : public TStream {
public:
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

    void SetSize(std::int64_t size);
    void Clear();
    const std::uint8_t* Memory() const noexcept { return FData.data(); }
    std::uint8_t* Memory() noexcept { return FData.data(); }
    const std::vector<std::uint8_t>& Data() const noexcept { return FData; }

    // Replaces the content with the file's bytes; the position goes to 0.
    // Raises Exception when the file cannot be read.
    void LoadFromFile(const std::string& fileName);
    // Writes the whole content to the file. The new file is written beside the
    // target and renamed into place, so an older file survives a failed write.
    // `mode` as WriteWholeFile takes it. Raises Exception on failure.
    void SaveToFile(const std::string& fileName, int mode = -1) const;

private:
    std::vector<std::uint8_t> FData;
    std::int64_t FPosition = 0;
};

} // namespace zarvo
