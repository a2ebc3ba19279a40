#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>

// Packets of one stream read from the file but not decoded yet, with the
// bytes and the stretch of time they hold. Used on the decoding thread only;
// owns its packets.
class MVPlayerPacketQueue {
public:
    MVPlayerPacketQueue() = default;
    ~MVPlayerPacketQueue() { clear(); }
    MVPlayerPacketQueue(const MVPlayerPacketQueue&) = delete;
    MVPlayerPacketQueue& operator=(const MVPlayerPacketQueue&) = delete;

    bool empty() const { return m_packets.empty(); }
    size_t size() const { return m_packets.size(); }
    // The packet `index` places after the first (which is 0); still owned here.
    const AVPacket* at(size_t index) const { return m_packets[index].packet; }
    int64_t bytes() const { return m_bytes; }

    // The time from the first packet's to the last one's (0 when unknown).
    double seconds() const
    {
        if (m_packets.size() < 2)
            return 0;
        const double span = m_packets.back().at - m_packets.front().at;
        return std::isfinite(span) && span > 0 ? span : 0;
    }

    // Takes the packet's data (the packet is left blank); `at` is its time in
    // seconds, NaN when it has none.
    bool push(AVPacket* packet, double at)
    {
        AVPacket* kept = av_packet_alloc();
        if (!kept)
            return false;
        av_packet_move_ref(kept, packet);
        m_bytes += kept->size;
        m_packets.push_back({kept, at});
        return true;
    }

    // Moves the first packet into `packet`.
    bool pop(AVPacket* packet)
    {
        if (m_packets.empty())
            return false;
        AVPacket* first = m_packets.front().packet;
        m_packets.pop_front();
        m_bytes -= first->size;
        av_packet_move_ref(packet, first);
        av_packet_free(&first);
        return true;
    }

    void clear()
    {
        for (Entry& entry : m_packets)
            av_packet_free(&entry.packet);
        m_packets.clear();
        m_bytes = 0;
    }

private:
    struct Entry {
        AVPacket* packet;
        double at;
    };
    std::deque<Entry> m_packets;
    int64_t m_bytes = 0;
};
