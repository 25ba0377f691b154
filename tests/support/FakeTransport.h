// FakeTransport: an in-memory transport for tests.  It records every
// datagram the core sends, hands injected datagrams to
// the receive thread, and can be told to refuse sends.  Two optional hooks
// run at `open` and after each refused send, on the caller's thread.
// Thread-safe; `receive` waits at most a few milliseconds so that a
// stopping core is noticed quickly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "namer/TransportBase.h"

struct SentDatagram {
    std::vector<uint8_t> bytes;
    uint32_t address;
    uint16_t port;
    // When the datagram was handed to the transport (or injected).
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
};

class FakeTransport : public TransportBase {
public:
    // Set before the core starts; called without the fake's lock held.
    std::function<void()> onOpen;
    std::function<void()> onRefused;

    bool open() override {
        if (onOpen) onOpen();
        std::lock_guard<std::mutex> lock(mutex_);
        ++opens_;
        return openResult_;
    }
    bool close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++closes_;
        wake_.notify_all();
        return true;
    }
    bool send(const uint8_t* data, uint32_t length, uint32_t address,
              uint16_t port) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (refuseSends_ == 0) {
                sent_.push_back(
                    {std::vector<uint8_t>(data, data + length), address, port});
                sentChanged_.notify_all();
                return true;
            }
            --refuseSends_;
            ++refused_;
        }
        if (onRefused) onRefused();
        return false;
    }
    uint32_t receive(uint8_t* buffer, uint32_t size, uint32_t& address,
                     uint16_t& port) override {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(5),
                       [&] { return !inbox_.empty(); });
        if (inbox_.empty()) return 0;
        SentDatagram d = std::move(inbox_.front());
        inbox_.pop_front();
        if (d.bytes.size() > size) return 0;
        std::copy(d.bytes.begin(), d.bytes.end(), buffer);
        address = d.address;
        port = d.port;
        return static_cast<uint32_t>(d.bytes.size());
    }

    // Queues a datagram from address:port for the receive thread.
    void Inject(std::vector<uint8_t> bytes, uint32_t address, uint16_t port) {
        std::lock_guard<std::mutex> lock(mutex_);
        inbox_.push_back({std::move(bytes), address, port});
        wake_.notify_all();
    }
    // The next `n` sends fail (`n` < 0: every send fails until reset to 0).
    void RefuseSends(int n) {
        std::lock_guard<std::mutex> lock(mutex_);
        refuseSends_ = n < 0 ? 1 << 30 : n;
    }
    void SetOpenResult(bool ok) {
        std::lock_guard<std::mutex> lock(mutex_);
        openResult_ = ok;
    }

    std::vector<SentDatagram> Sent() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    void ClearSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.clear();
    }
    void ClearRefused() {
        std::lock_guard<std::mutex> lock(mutex_);
        refused_ = 0;
    }
    int Opens() const {
        std::lock_guard<std::mutex> l(mutex_);
        return opens_;
    }
    int Closes() const {
        std::lock_guard<std::mutex> l(mutex_);
        return closes_;
    }
    int Refused() const {
        std::lock_guard<std::mutex> l(mutex_);
        return refused_;
    }

    // Waits until `count` sent datagrams satisfy `match`, or the time-out
    // passes; returns the matching datagrams seen by then.
    std::vector<SentDatagram> WaitForSent(
        size_t count, std::chrono::milliseconds timeout,
        const std::function<bool(const SentDatagram&)>& match =
            [](const SentDatagram&) { return true; }) const {
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<SentDatagram> found;
        sentChanged_.wait_for(lock, timeout, [&] {
            found.clear();
            for (const auto& d : sent_)
                if (match(d)) found.push_back(d);
            return found.size() >= count;
        });
        return found;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable sentChanged_;
    std::condition_variable wake_;
    std::deque<SentDatagram> inbox_;
    std::vector<SentDatagram> sent_;
    int refuseSends_ = 0;
    int refused_ = 0;
    int opens_ = 0;
    int closes_ = 0;
    bool openResult_ = true;
};
