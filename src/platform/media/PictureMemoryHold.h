#pragma once
// Held by whoever runs many frame grabs one after another (FrameGrabber::setOneOfMany): while one is held, the
// picture memory a finished grab gives back waits for the next grab instead of going back to the system between
// files. The memory goes back once the last hold is dropped and no grab is decoding.

namespace dorvik {

class PictureMemoryHold {
public:
    PictureMemoryHold();
    ~PictureMemoryHold();
    PictureMemoryHold(const PictureMemoryHold&) = delete;
    PictureMemoryHold& operator=(const PictureMemoryHold&) = delete;
};

}  // namespace dorvik
