#pragma once
// Private to the media layer: the device a QAudioSink pulls the player's sound from.
#include "platform/media/AudioRing.h"

#include <QIODevice>

#include <memory>

namespace dorvik {

class RingAudioDevice : public QIODevice {
public:
    explicit RingAudioDevice(std::shared_ptr<AudioRing> ring, QObject* parent = nullptr)
        : QIODevice(parent), ring_(std::move(ring)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }  // the sink may always ask; silence fills gaps

protected:
    qint64 readData(char* data, qint64 max) override {
        if (max <= 0) return 0;
        const size_t got = ring_->read(data, static_cast<size_t>(max));
        // Short of sound the device plays silence rather than stopping; the clock waits for real sound.
        std::fill(data + got, data + max, 0);
        return max;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<AudioRing> ring_;
};

}  // namespace dorvik
