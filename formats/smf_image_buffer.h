#pragma once
// A heap copy of an SMF image, and the outside song checker (converter type
// 22) that counts the simultaneous notes of such an image.
#include <cstdint>
#include <memory>

class CByteStream;

class CSmfImageBuffer {
public:
    // Reasons RunMaxVoiceCheck gives beside its outcome.
    static constexpr int kReasonNone = 0;
    static constexpr int kReasonNoChecker = 3;

    CSmfImageBuffer() = default;
    virtual ~CSmfImageBuffer() = default;
    CSmfImageBuffer(const CSmfImageBuffer&) = delete;
    CSmfImageBuffer& operator=(const CSmfImageBuffer&) = delete;

    // Replaces the data by `size` uninitialised bytes and resets the length;
    // returns the data. Throws -108 when the memory cannot be had.
    uint8_t* Alloc(uint32_t size);
    // Copies the stream's size in bytes from its position; the length
    // becomes the stream's size. Throws -48 when the stream runs out.
    void LoadFrom(CByteStream& stream);

    const uint8_t* GetData() const { return m_data.get(); }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetLength() const { return m_length; }

    // Has the song checker look at the image. 1 when the image is accepted,
    // 0 when it is empty, the checker is missing or failed (reason 3), or
    // the checker reports an error (its result kept in `libraryResult`).
    // The two result bytes are the top bytes of the flags the checker
    // returns. Null out-pointers are skipped.
    int RunMaxVoiceCheck(int allVoices, int modeCheck, uint8_t* resultByte1, uint8_t* resultByte2,
                         int* reason, uint32_t* libraryResult);

private:
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;
    uint32_t m_length = 0;
};
