#include "platform/JPEGBandReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace dorvik {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to `decodeInto`.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

void stayQuiet(j_common_ptr) {}

// Everything between setjmp and a possible longjmp holds only plain data, so the jump skips no destructor;
// `image` and `rowsDecoded` belong to the caller.
bool decodeInto(jpeg_decompress_struct& info, ErrorJump& error, std::string_view bytes, QImage& image,
                const JPEGBandReader::RowsDecoded& rowsDecoded, std::size_t maxImageBytes) {
#if defined(JCS_EXTENSIONS)
    if (setjmp(error.jump)) return false;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    // Grey and CMYK pictures keep QImage's own reading, which gives them other formats.
    if (info.num_components != 3 || (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB))
        return false;
    // Straight into QImage's 32-bit layout: blue, green, red, then a filler of 255.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&info);
    const std::size_t width = info.output_width, height = info.output_height;
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || width * height * 4 > maxImageBytes)
        return false;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) return false;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const int first = static_cast<int>(info.output_scanline);
        const int count = std::min<int>(16, static_cast<int>(info.output_height) - first);
        for (int i = 0; i < count; ++i) rows[i] = bits + (first + i) * stride;
        if (jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count)) == 0) return false;
        rowsDecoded(static_cast<int>(info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    return true;
#else
    (void)info, (void)error, (void)bytes, (void)image, (void)rowsDecoded, (void)maxImageBytes;
    return false;
#endif
}

}  // namespace

bool JPEGBandReader::decode(std::string_view bytes, QImage& image, const RowsDecoded& rowsDecoded,
                            std::size_t maxImageBytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return false;
    jpeg_decompress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.output_message = stayQuiet;
    jpeg_create_decompress(&info);
    const bool decoded = decodeInto(info, error, bytes, image, rowsDecoded, maxImageBytes);
    jpeg_destroy_decompress(&info);
    return decoded;
}

}  // namespace dorvik
