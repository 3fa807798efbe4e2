#pragma once

#include <QByteArray>
#include <cstdint>

namespace inkveil {

// The framed format in which the reading worker answers the program: each frame a tag of four
// letters, the payload's length (8 bytes, little-endian) and the payload.
struct TFrame {
    QByteArray tag;
    QByteArray payload;
};

// The bytes of one frame; tag: four letters.
QByteArray EncodeFrame(const char* tag, const QByteArray& payload);

// Frames cut from a stream of bytes as they come.
class TFrameReader {
public:
    // A frame whose payload is longer than maxPayload is refused (the program's error)
    // before any of it is kept.
    explicit TFrameReader(std::uint64_t maxPayload) : FMaxPayload(maxPayload) {}

    void Append(const char* data, std::size_t size) { FBuffer.append(data, qsizetype(size)); }
    // The next whole frame into frame; false while it has not all come.
    bool Next(TFrame& frame);
    // True when bytes of a frame not yet whole are held.
    bool Partial() const { return !FBuffer.isEmpty(); }

private:
    std::uint64_t FMaxPayload;
    QByteArray FBuffer;
};

} // namespace inkveil
