#pragma once
// Decodes a colour JPEG held in memory row band by row band, so that the caller can work on the rows already
// decoded while the rest is still being decoded. The pixels are the ones QImage's own JPEG reader gives.
#include <QImage>

#include <cstddef>
#include <functional>
#include <string_view>

namespace dorvik {

class JPEGBandReader {
public:
    // Refused above this, as QImage's reader refuses images over its allocation limit.
    static constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;

    // Called after each run of rows with the number of rows now decoded, from the top; the image is allocated
    // before the first call and rows below that count are final.
    using RowsDecoded = std::function<void(int rows)>;

    // Decodes `bytes` into `image` (32-bit RGB), calling `rowsDecoded` as rows arrive. False for anything read
    // another way: not a JPEG, not three-component colour, larger than `maxImageBytes` decoded, or an error in
    // the data (damage that the decoder passes over with a warning, as QImage does, is no error). After false
    // `image` is meaningless.
    static bool decode(std::string_view bytes, QImage& image, const RowsDecoded& rowsDecoded,
                       std::size_t maxImageBytes = kMaxImageBytes);
};

}  // namespace dorvik
