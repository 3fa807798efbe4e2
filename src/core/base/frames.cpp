/*
 * Encodes and parses frames made of a 4-byte tag, a 64-bit little-endian payload length and the
 * payload. The reader gathers incoming bytes with Append, and Next cuts whole frames off the front
 * of its buffer, leaving a partial frame for later calls.
 */
#include "frames.h"

#include "errors.h"

#include <QtEndian>

namespace inkveil {

namespace {
constexpr qsizetype HeaderSize = 12;
} // namespace

QByteArray EncodeFrame(const char* tag, const QByteArray& payload) {
    QByteArray frame(tag, 4);
    char length[8];
    qToLittleEndian<quint64>(quint64(payload.size()), length);
    frame.append(length, 8);
    frame.append(payload);
    return frame;
}

bool TFrameReader::Next(TFrame& frame) {
    if (FBuffer.size() < HeaderSize)
        return false;
    for (qsizetype k = 0; k < 4; ++k)
        if (FBuffer[k] < 'A' || FBuffer[k] > 'Z')
            RaiseError("the reader's answer is not in its framed format");
    const quint64 length = qFromLittleEndian<quint64>(FBuffer.constData() + 4);
    if (length > FMaxPayload)
        RaiseError("the reader's answer holds a frame of " + std::to_string(length) +
                   " bytes, more than the " + std::to_string(FMaxPayload) + " expected");
    // A 5-byte payload needs 17 buffered bytes; with fewer, nothing is consumed and the header is
    // checked again on the next call.
    if (quint64(FBuffer.size() - HeaderSize) < length)
        return false;
    frame.tag = FBuffer.left(4);
    frame.payload = FBuffer.mid(HeaderSize, qsizetype(length));
    FBuffer.remove(0, HeaderSize + qsizetype(length));
    return true;
}

} // namespace inkveil
